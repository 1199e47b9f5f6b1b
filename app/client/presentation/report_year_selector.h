#pragma once

#include "shared/app/orvanta_session_data.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <memory>

class AppContext;
class QToolButton;

// The report year of the active storage: the years that have a database
// (and the current one) in a dropdown, for a supervisor the previous and
// next year, and locally, for a supervisor, the legacy year import and the
// deletion of the year's database. Everything is disabled while the years load or a deletion runs.
class ReportYearSelector : public QWidget {
    Q_OBJECT
public:
    explicit ReportYearSelector(std::shared_ptr<const AppContext> context, QWidget *parent = nullptr);

    void setSessionData(const OrvantaSessionData &data);
    const QList<int> &years() const { return _years; }
    // The dropdown's items: the loaded years with the settings' year, ascending.
    QList<int> offeredYears() const;
    bool isBusy() const { return _busy; }

    QToolButton *previousButton() const { return _previous; }
    QToolButton *nextButton() const { return _next; }
    QToolButton *deleteButton() const { return _delete; }
    QToolButton *importButton() const { return _import; }
    OrvantaDropdownButton<int> *dropdown() const { return _dropdown; }

    // Replaces the question asked before a deletion (tests).
    void setDeleteConfirmation(std::function<std::optional<bool>(QWidget *, int)> ask) { _askDelete = std::move(ask); }
    // Replaces the legacy year import dialog (tests).
    void setLegacyImportDialog(std::function<void(QWidget *, const OrvantaSessionData &, int)> show)
    {
        _showImport = std::move(show);
    }

    void switchTo(int year);
    void deleteCurrentYear();
    void importLegacyYear();

signals:
    void yearsLoaded();
    void busyChanged();

private:
    void loadYears();
    void setBusy(bool busy);
    void refresh();

    std::shared_ptr<const AppContext> _context;
    OrvantaSessionData _data;
    QString _loadedFingerprint;
    QList<int> _years;
    bool _busy = true;
    quint64 _loadNumber = 0;
    QToolButton *_previous;
    OrvantaDropdownButton<int> *_dropdown;
    QToolButton *_next;
    QToolButton *_import;
    QToolButton *_delete;
    std::function<std::optional<bool>(QWidget *, int)> _askDelete;
    std::function<void(QWidget *, const OrvantaSessionData &, int)> _showImport;
};
