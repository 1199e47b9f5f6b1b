#pragma once

#include "client/report_levels_source.h"
#include "shared/app/orvanta_session_data.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"

#include <QWidget>
#include <memory>
#include <optional>

class AppContext;
class QLabel;
class OrvantaBusyMark;

// The report level: "Годовой" and the active levels of the year. A level
// the settings name but the store no longer lists is reset to the annual
// level, once per load.
class ReportLevelDropdown : public QWidget {
    Q_OBJECT
public:
    explicit ReportLevelDropdown(std::shared_ptr<const AppContext> context, QWidget *parent = nullptr);

    void setSessionData(const OrvantaSessionData &data);
    // A new value makes the chooser load the levels again.
    void setLevelListVersion(int version);

    bool isBusy() const { return _busy; }
    const QList<ReportLevelsSource::Level> &levels() const { return _levels; }
    const std::optional<QString> &failure() const { return _failure; }
    OrvantaDropdownButton<std::optional<qint64>> *dropdown() const { return _dropdown; }
    QLabel *errorLabel() const { return _error; }

    void load();

signals:
    void loaded();

private:
    void refresh();

    std::shared_ptr<const AppContext> _context;
    OrvantaSessionData _data;
    int _levelListVersion = -1;
    QList<ReportLevelsSource::Level> _levels;
    bool _busy = true;
    bool _resetDone = false;
    std::optional<QString> _failure;
    quint64 _loadNumber = 0;
    OrvantaBusyMark *_progress;
    QLabel *_error;
    OrvantaDropdownButton<std::optional<qint64>> *_dropdown;
};
