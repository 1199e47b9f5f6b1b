#pragma once

#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "features/form_data_entry/domain/form_entry_control_check_kind.h"
#include "features/form_data_entry/domain/form_table_control_errors_panel_caption.h"
#include "features/form_printing/presentation/form_print_view_model.h"
#include "features/form_transfer/domain/fill_presence_report.h"
#include "features/form_transfer/domain/form_transfer_targets.h"
#include "features/form_transfer/domain/transfer_file_cells.h"
#include "features/form_transfer/presentation/form_excel_export_view_model.h"
#include "shared/data/form_entry_controls_check_progress.h"
#include "shared/data/form_table_control_violation.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class FormDataPrintStore;
class FormDataTransferStore;
class SerialExecutor;
template <typename T>
struct RepositoryBuilder;

// What a long job of the form entry screen is told by its progress dialog
// while it runs on the year's worker.
struct FormDataEntryJob {
    std::function<void(const FormEntryControlsCheckProgress &)> progress;
    std::function<bool()> isCancelled;
};

// What a group import from transfer files did.
struct FormDataGroupImportResult {
    // Files of which something was written.
    int loaded = 0;
    // The organisations (by file name) whose file was skipped.
    QStringList skipped;
    // The files loaded in part or not at all, each with its reason.
    QStringList unchanged;
};

// The outcome of a control check of the form entry screen.
struct FormDataEntryControlCheckResult {
    QList<FormTableControlViolation> violations;
    FormTableControlErrorsPanelCaption caption;
};

// What a control check covers: the organisation, and the form and table
// chosen in the forms tree (none for the check of every form).
struct FormDataEntryControlCheckRequest {
    FormEntryControlCheckKind kind = FormEntryControlCheckKind::globalAll;
    qint64 hospitalId = 0;
    std::optional<qint64> formId;
    QString formName;
    QString tableName;
    int year = 0;
    // The tables of the forms tree loaded so far, by form.
    QMap<qint64, QList<FormDataTableSummary>> tablesByForm;
    // The caption's titles known on the UI thread.
    FormTableControlErrorsPanelCaption caption;
};

// What the form entry screen shows: the organisation tree, the chosen node
// and its forms, the last failure and a return ticket from the table fill
// screen.
struct FormDataEntryState {
    bool loading = false;
    QList<OrganisationTreeNode> adminTree;
    std::optional<OrganisationTreeNode> selectedLeaf;
    QList<FormDataFormSummary> formsForLeaf;
    std::optional<QString> errorMessage;
    // The failure of the last load was the server out of reach.
    bool connectionLost = false;
    std::optional<FormDataEntryTableReturn> pendingReturnFromTable;

    bool operator==(const FormDataEntryState &) const = default;
};

// The form entry screen's state and every store call of the screen. Store
// calls run on the year pair's serial executor; neither load nor selectLeaf
// throws or logs: a failure becomes errorMessage. The other calls hand back a
// future that carries the failure; a job's future holds none when the job was
// cancelled. Lives as long as the form entry route, so a ticket staged by
// the table fill screen on top of it survives until the screen applies it.
class FormDataEntryViewModel : public QObject {
    Q_OBJECT
public:
    // allowedIds none: every node is visible (no session, or the service
    // manager).
    // context: where the other stores a job reads (controls, report levels,
    // transfer files, fill presence)
    // and the session's active level come from; none in tests of the tree.
    FormDataEntryViewModel(std::shared_ptr<FormDataEntryRepository> repository, std::shared_ptr<SerialExecutor> executor,
                           std::optional<QSet<qint64>> allowedIds, std::shared_ptr<const AppContext> context = {},
                           QObject *parent = nullptr);

    const FormDataEntryState &state() const { return _state; }

    void load();
    void selectLeaf(const OrganisationTreeNode &node);
    void stageReturnFromTable(const FormDataEntryTableReturn &ticket);
    void clearPendingReturnFromTable();

    bool isAllowedNode(const OrganisationTreeNode &node) const;

    // --- Reads of the forms tree ---------------------------------------------
    QFuture<QList<FormDataTableSummary>> loadTablesForForm(qint64 formId) const;
    QFuture<std::optional<qint64>> loadFormIdForTable(qint64 tableId) const;
    QFuture<QList<FormDataFormSummary>> loadAllFormSummaries() const;

    // --- Control checks --------------------------------------------------------
    QFuture<std::optional<FormDataEntryControlCheckResult>> runControlCheck(FormDataEntryJob job,
                                                                            FormDataEntryControlCheckRequest request) const;

    // --- Transfer files ---------------------------------------------------------
    // bytes: the file as read; decoded on the worker while the dialog says
    // «Чтение файла…», then written under «Запись в базу…».
    QFuture<std::optional<TransferFileImportReport>> importForm(FormDataEntryJob job, qint64 formId, QString formName,
                                                                qint64 hospitalId, QByteArray bytes, bool isFormId,
                                                                int year) const;
    // text: the file's text, decoded.
    QFuture<std::optional<TransferFileImportReport>> importHospital(FormDataEntryJob job, bool onlyChosenForms,
                                                                    qint64 hospitalId, QSet<QString> chosenForms,
                                                                    QString text, bool isFormId, int year) const;
    // Each file goes to the organisation of the tree its name names; a file
    // that is no transfer file, names no organisation or is empty is skipped.
    QFuture<std::optional<FormDataGroupImportResult>> importTableGroup(FormDataEntryJob job, QStringList paths,
                                                                       qint64 tableId, int year) const;
    QFuture<std::optional<FormDataGroupImportResult>> importHospitalGroup(FormDataEntryJob job, QStringList paths,
                                                                          bool onlyChosenForms,
                                                                          QSet<QString> chosenForms, int year) const;
    // The active report level's title («Годовой» when none).
    QFuture<QString> loadActiveLevelTitle() const;
    // Writes the organisation's .ovd file to path; the future holds the notice.
    QFuture<QString> exportHospital(OrganisationTreeNode node, int year, QString path) const;
    // One .ovd file per organisation under root, in their folders.
    QFuture<std::optional<bool>> exportHospitalGroup(FormDataEntryJob job, QList<HospitalOvtExportTarget> targets,
                                                     QString root, int year) const;

    // --- Fill presence and clearing -------------------------------------------
    QFuture<std::optional<FillPresenceReport>> fillPresenceFromDatabase(FormDataEntryJob job, OrganisationTreeNode node,
                                                                        QString subtitle, int year) const;
    QFuture<std::optional<FillPresenceReport>> fillPresenceFromFiles(FormDataEntryJob job,
                                                                     QList<FillPresenceSourceFile> files,
                                                                     int year) const;
    QFuture<void> clearTable(qint64 hospitalId, qint64 tableId, int year) const;
    QFuture<void> clearForm(qint64 hospitalId, qint64 formId, int year) const;
    QFuture<void> clearHospital(qint64 hospitalId, int year) const;

    // --- Prints and Excel outputs ---------------------------------------------
    // The jobs of the form commands over this year's stores (the print store
    // opened now); they run on the same worker as every other call here.
    FormPrintViewModel printing() const;
    FormExcelExportViewModel excelExports() const;

signals:
    void stateChanged();

private:
    void publish(FormDataEntryState state);
    QList<OrganisationTreeNode> visibleTree(const QList<OrganisationTreeNode> &roots) const;

    // Runs work on the worker; none when the job is cancelled before, while
    // or after it ran.
    template <typename Work>
    auto runJob(FormDataEntryJob job, Work work) const
        -> QFuture<std::optional<std::invoke_result_t<Work, FormDataEntryRepository &, const FormDataEntryJob &>>>;
    QFuture<std::optional<FormDataGroupImportResult>>
    importGroup(FormDataEntryJob job, QStringList paths,
                std::function<TransferFileImportReport(FormDataEntryRepository &, FormDataTransferStore &,
                                                       qint64 nodeId, const QString &text, bool isFormId)>
                    load,
                bool tableLoad, int year) const;
    std::function<QString()> levelTitleReader() const;
    // The transfer and print stores of the context; none without one.
    std::shared_ptr<RepositoryBuilder<FormDataTransferStore>> transferStores() const;
    std::shared_ptr<RepositoryBuilder<FormDataPrintStore>> printStores() const;

    std::shared_ptr<FormDataEntryRepository> _repository;
    std::shared_ptr<SerialExecutor> _executor;
    std::optional<QSet<qint64>> _allowedIds;
    std::shared_ptr<const AppContext> _context;
    FormDataEntryState _state;
    // A newer selection makes the forms of an older one stale.
    quint64 _selectSequence = 0;
};
