#pragma once

#include "features/form_data_entry/data/form_data_catalog_records.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"

#include <QMap>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

class AppContext;
class OrvantaMenuBarRow;
class OrvantaTreeView;
enum class FormPrintKind;
class OrvantaBreadcrumbBar;
class QLabel;
class QStackedWidget;

// "Заполнение и контроль отчётных форм": an organisation is picked in the
// administration tree, then a form or one of its tables; a double click on a
// table opens it on the table fill screen, and coming back reselects it.
class FormDataEntryScreen : public QWidget {
    Q_OBJECT
public:
    FormDataEntryScreen(std::shared_ptr<const AppContext> context, std::shared_ptr<FormDataEntryViewModel> viewModel,
                        QWidget *parent = nullptr);

    OrvantaTreeView *adminTree() const { return _adminTree; }
    OrvantaTreeView *formsTree() const { return _formsTree; }
    const std::optional<QString> &selectedFormsKey() const { return _selectedFormsKey; }
    const QMap<qint64, QList<FormDataTableSummary>> &tablesByForm() const { return _tablesByForm; }

    OrvantaMenuBarRow *formsMenu() const { return _formsMenu; }
    bool jobRunning() const { return _printRunning; }

    // The forms-tree selection: the form, and the table when one is chosen.
    struct FormsTreeSelection {
        qint64 formId = 0;
        QString formName;
        std::optional<qint64> tableId;
        QString tableName;
    };
    std::optional<FormsTreeSelection> resolveFormTreeSelection() const;

    void runFormPrint(FormPrintKind kind);
    void openTable(qint64 tableId);
    void applyReturnFromTable(const FormDataEntryTableReturn &ticket);

signals:
    void tablesLoaded(qint64 formId);
    // A print, check or export ended (in any way).
    void jobFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onStateChanged();
    void rebuildAdminTree();
    void rebuildFormsTree();
    void rebuildFormsMenu();
    void ensureTablesLoaded(qint64 formId, std::function<void()> done = {});
    std::optional<FormDataAdminNode> findAdminNode(qint64 id, bool leavesOnly) const;

    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<FormDataEntryViewModel> _viewModel;
    OrvantaBreadcrumbBar *_breadcrumb = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_progress = nullptr;
    QLabel *_error = nullptr;
    QWidget *_panels = nullptr;
    OrvantaTreeView *_adminTree = nullptr;
    OrvantaTreeView *_formsTree = nullptr;
    OrvantaMenuBarRow *_formsMenu = nullptr;
    bool _printRunning = false;
    std::optional<qint64> _lastSelectedNodeId;
    std::optional<QString> _selectedFormsKey;
    QMap<qint64, QList<FormDataTableSummary>> _tablesByForm;
    QMap<qint64, QList<std::function<void()>>> _loadsInFlight;
    bool _firstShown = false;
    // Waits for the forms of an organisation chosen by a return ticket.
    std::function<void()> _afterFormsPublished;
};
