#pragma once

#include "shared/data/form_data_catalog_records.h"
#include "features/form_data_entry/domain/form_entry_control_check_kind.h"
#include "features/form_data_entry/domain/form_table_control_errors_panel_caption.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_transfer/domain/fill_presence_report.h"
#include "features/form_transfer/domain/form_excel_sheet_records.h"
#include "features/form_transfer/presentation/form_excel_export_flow.h"
#include "shared/data/form_entry_controls_check_progress.h"
#include "shared/data/form_table_control_violation.h"
#include "shared/presentation/widgets/server_connection_lost_view.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

class AppContext;
class FormDataPrintStore;
class FormDataTransferStore;
class FormTableControlErrorsOverlayController;
class HospitalImportOptionsBar;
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
    // Shown in place of the panels while the server cannot be reached.
    ServerConnectionLostView *connectionLostView() const { return _connectionLost; }
    OrvantaMenuBarRow *organisationMenu() const { return _organisationMenu; }
    HospitalImportOptionsBar *importOptionsBar() const { return _importOptions; }
    FormTableControlErrorsOverlayController *violationsWindow() const { return _errorsWindow; }
    const QList<FormTableControlViolation> &violations() const { return _violations; }
    int currentViolation() const { return _currentViolation; }
    std::optional<FormEntryControlCheckKind> activeControlKind() const { return _activeControlKind; }
    const QSet<QString> &chosenImportForms() const { return _chosenImportForms; }
    bool clearOnlyChosenForms() const { return _clearOnlyChosenForms; }
    // A check, print, export or file job runs.
    bool jobRunning() const;

    // The dialogs the commands ask through; tests put their own in.
    struct FileDialogs {
        std::function<QStringList(QWidget *, const QString &title, const QString &dir, bool many)> openFiles;
        std::function<std::optional<QString>(QWidget *, const QString &title, const QString &path)> saveFile;
        std::function<std::optional<QString>(QWidget *)> pickFolder;
        // Where a printout that no program opened is saved; none: cancelled.
        std::function<std::optional<QString>(QWidget *, const QString &title, const QString &suggestedFileName)>
            saveDocument;
        std::function<bool(QWidget *, const QString &title, const QString &message)> confirm;
        std::function<bool(QWidget *, const QString &formName)> confirmOfficial;
        std::function<std::optional<QSet<QString>>(QWidget *, const QList<FormDataFormSummary> &,
                                                   const QSet<QString> &current)>
            chooseForms;
        std::function<void(QWidget *, const QStringList &skipped)> showSkipped;
        std::function<void(QWidget *, const FillPresenceReport &)> showFillPresence;
        std::function<void(QWidget *, int uncomputed, int total)> showUncomputed;
    };
    static FileDialogs defaultFileDialogs();
    void setFileDialogsForTesting(FileDialogs dialogs);

    // The forms-tree selection: the form, and the table when one is chosen.
    struct FormsTreeSelection {
        qint64 formId = 0;
        QString formName;
        std::optional<qint64> tableId;
        QString tableName;
    };
    std::optional<FormsTreeSelection> resolveFormTreeSelection() const;

    // The commands of the two menu rows.
    void runEntryControlCheck(FormEntryControlCheckKind kind);
    void runFormPrint(FormPrintKind kind);
    void exportEntireFormCurrentUnitToExcel();
    void exportEntireFormIncomingUnitsToExcel();
    void exportTableByIncomingUnitsToExcel();
    void importFormFromOvtFile();
    void importTableGroupFromOvtFiles();
    void importHospitalFromOvtFile();
    void importHospitalGroupFromOvtFiles();
    void chooseHospitalImportForms();
    void exportSelectedHospital();
    void exportSelectedHospitalGroup();
    void runFillPresenceFromDatabase();
    void runFillPresenceFromFiles();
    void clearHospitalData();
    void clearFormData();
    void clearSelectedTableData();
    QList<FormExcelIncomingUnit> incomingUnitsForExcel() const;
    // As a tap on a node of the forms tree; a table key loads its form's tables first.
    void selectFormsTreeKey(const QString &key);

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
    void rebuildMenus();
    // Makes the key the forms tree's selection and rebuilds what shows it.
    void highlightFormsTreeKey(const QString &key);

    // Sets the flag, shows the progress dialog and starts the job through
    // the view model (start answers its future); then gets what the job
    // answered, on the UI thread after the dialog closed. Cancellation ends
    // the job without a message. firstStep: what the dialog shows when it
    // opens, before the job says anything (none: its own «Подготовка…»).
    template <typename Start, typename Then>
    void runJob(bool FormDataEntryScreen::*flag, const QString &title, Start start, Then then,
                const QString &failureLog, const QString &failurePrefix, const QString &cancelNotice = {},
                const std::optional<FormEntryControlsCheckProgress> &firstStep = std::nullopt);
    void showGroupImport(const FormDataGroupImportResult &result);
    void runExcelJob(const QString &title, FormExcelWork work, FormExcelDelivery deliver);
    template <typename Start>
    void runFillPresenceReport(const QString &title, Start start);
    void runClearing(const QString &title, const QString &message, std::function<QFuture<void>(int year)> clear,
                     const QString &failureLog, const QString &failurePrefix);
    void presentControlCheck(FormEntryControlCheckKind kind, const QList<FormTableControlViolation> &violations,
                             const FormTableControlErrorsPanelCaption &caption);
    FormTableControlErrorsPanelCaption controlErrorsPanelCaption() const;
    void openControlErrorsPanel();
    std::optional<QString> transferFilesDirectory() const;
    std::optional<int> sessionYear() const;
    void ensureTablesLoaded(qint64 formId, std::function<void()> done = {});
    std::optional<OrganisationTreeNode> findAdminNode(qint64 id, bool leavesOnly) const;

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
    OrvantaMenuBarRow *_organisationMenu = nullptr;
    QPointer<ServerConnectionLostView> _connectionLost;
    HospitalImportOptionsBar *_importOptions = nullptr;
    FormTableControlErrorsOverlayController *_errorsWindow = nullptr;
    FileDialogs _dialogs = defaultFileDialogs();
    bool _controlRunning = false;
    bool _printRunning = false;
    bool _excelRunning = false;
    bool _fileJobRunning = false;
    QSet<QString> _chosenImportForms;
    bool _clearOnlyChosenForms = false;
    QList<FormTableControlViolation> _violations;
    int _currentViolation = 0;
    std::optional<FormEntryControlCheckKind> _activeControlKind;
    FormTableControlErrorsPanelCaption _caption;
    std::optional<qint64> _lastSelectedNodeId;
    std::optional<QString> _selectedFormsKey;
    QMap<qint64, QList<FormDataTableSummary>> _tablesByForm;
    QMap<qint64, QList<std::function<void()>>> _loadsInFlight;
    bool _firstShown = false;
    // Waits for the forms of an organisation chosen by a return ticket.
    std::function<void()> _afterFormsPublished;
};
