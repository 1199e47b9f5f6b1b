/*
 * Turns the screen's requests into tasks on the context's SerialExecutor and hands their results
 * back through whenDone, bound to this object. The builders are taken from the context in the
 * calling thread, while the repositories of these tasks are built inside them, so a store is
 * created where it is used. The tasks copy builders, ids and callbacks instead of the view model.
 * Printing and the level title do not take this path: printing() builds its stores at the call,
 * and activeLevelTitle() reads in the caller's thread and returns the text directly.
 */
#include "features/summary_reports/presentation/summary_report_forms_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "features/form_controls/data/form_controls_repository.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "features/form_data_entry/data/form_entry_controls_check_service.h"
#include "features/form_printing/data/form_data_print_store.h"
#include "features/report_levels/data/sub_reports_repository.h"
#include "features/summary_reports/data/summary_reports_repository.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"

SummaryReportFormsViewModel::SummaryReportFormsViewModel(std::shared_ptr<const AppContext> context,
                                                         qint64 summaryReportId, QObject *parent)
    : QObject(parent), _context(std::move(context)), _summaryReportId(summaryReportId)
{
}

// One task fetches the forms and the title, so the screen gets both together or a single failure.
// The title comes from a scan of the whole report list; a missing id or a title of blanks leaves
// it unset, which is not an error.
void SummaryReportFormsViewModel::load(std::function<void(SummaryReportFormsLoad)> done, Failure failed)
{
    const auto forms = _context->get<RepositoryBuilder<FormDataEntryRepository>>();
    const auto reports = _context->get<RepositoryBuilder<SummaryReportsRepository>>();
    // The id is copied to a local because naming the member inside the task would capture this.
    const qint64 id = _summaryReportId;
    orvanta::async::whenDone(
        _context->get<SerialExecutor>()->submit([forms, reports, id] {
            SummaryReportFormsLoad loaded;
            loaded.forms = forms->build()->loadAllFormSummaries();
            for (const SummaryReport &r : reports->build()->loadAll())
                if (r.id == id && !r.title.trimmed().isEmpty())
                    loaded.title = r.title.trimmed();
            return loaded;
        }),
        this, std::move(done), std::move(failed));
}

// The future is returned without an ending attached, so the caller has to wait for it and deal
// with a failure.
QFuture<QList<FormDataTableSummary>> SummaryReportFormsViewModel::loadTables(qint64 formId) const
{
    const auto forms = _context->get<RepositoryBuilder<FormDataEntryRepository>>();
    return _context->get<SerialExecutor>()->submit([forms, formId] { return forms->build()->loadTablesForForm(formId); });
}

// The shared tail of both recalculations: work runs on the executor, so it must bring copies of
// what it needs and not touch widgets.
void SummaryReportFormsViewModel::recalculate(std::function<void()> work, std::function<void()> done, Failure failed)
{
    orvanta::async::whenDone(_context->get<SerialExecutor>()->submit(std::move(work)), this, std::move(done),
                             std::move(failed));
}

void SummaryReportFormsViewModel::recalculateReport(int year, std::function<void()> done, Failure failed)
{
    const auto reports = _context->get<RepositoryBuilder<SummaryReportsRepository>>();
    const qint64 id = _summaryReportId;
    recalculate([reports, id, year] { reports->build()->recalculate(id, year); }, std::move(done), std::move(failed));
}

void SummaryReportFormsViewModel::recalculateForm(qint64 formId, int year, std::function<void()> done, Failure failed)
{
    const auto reports = _context->get<RepositoryBuilder<SummaryReportsRepository>>();
    const qint64 id = _summaryReportId;
    recalculate([reports, formId, id, year] { reports->build()->recalculateSummaryForm(formId, id, year); },
                std::move(done), std::move(failed));
}

// Collects the rules and the table ids that the kind calls for, then runs them through the check
// service. Cancellation is a normal outcome with no violations and reaches done, while other
// exceptions end in failed.
void SummaryReportFormsViewModel::checkControls(const SummaryControlCheckRequest &check,
                                                std::function<void(const FormEntryControlsCheckProgress &)> post,
                                                std::function<bool()> isCancelled,
                                                std::function<void(SummaryControlCheckOutcome)> done, Failure failed)
{
    const auto forms = _context->get<RepositoryBuilder<FormDataEntryRepository>>();
    const auto controls = _context->get<RepositoryBuilder<FormControlsRepository>>();
    const qint64 report = _summaryReportId;
    // The [=] capture copies the request although it came in by reference, so the task may outlive
    // the caller's object.
    orvanta::async::whenDone(
        _context->get<SerialExecutor>()->submit([=]() -> SummaryControlCheckOutcome {
            const auto formStore = forms->build();
            const auto controlStore = controls->build();
            post({QStringLiteral("Загрузка списка контролей…"), 0, 1});
            QList<ControlRecord> records;
            QList<qint64> tableIds;
            switch (check.kind) {
            // Needs check.formId to be set, as it is dereferenced without a test. A blank form
            // name loads no controls, so the service is run with no rules over the form's tables.
            case FormEntryControlCheckKind::interTable:
                if (!check.formName.trimmed().isEmpty())
                    records = controlStore->loadControls(FormControlListFilter::all, FormControlKind::interTable,
                                                         check.formName);
                tableIds = formStore->loadTableIdsForForm(*check.formId);
                break;
            // The controls are picked by form name, but the tables of all forms are loaded, since
            // such a control can reach beyond its own form.
            case FormEntryControlCheckKind::interForm:
                records = controlStore->loadInterFormControlsForFrmListCheck(check.formName);
                tableIds = formStore->loadAllFormTableIds();
                break;
            case FormEntryControlCheckKind::globalAll: {
                QList<ContinuousControlSpec> specs;
                // Builds one spec per entered form, in the given order, naming its tables. Each
                // round reads the store, so cancellation is asked before each form rather than
                // once after the loop.
                for (const FormDataFormSummary &f : check.entered) {
                    if (isCancelled())
                        return SummaryControlCheckOutcome{{}, true};
                    ContinuousControlSpec spec{f.formName, {}};
                    for (const FormDataTableSummary &t : formStore->loadTablesForForm(f.id))
                        spec.tableNames << t.tableName;
                    specs.append(spec);
                }
                records = controlStore->loadContinuousControlRecords(specs);
                tableIds = formStore->loadAllFormTableIds();
                break;
            }
            }
            // Covers a cancel that came while the controls or table ids were being read, before
            // the evaluation starts.
            if (isCancelled())
                return SummaryControlCheckOutcome{{}, true};
            FormEntryControlsCheckService::Request request;
            request.formName = check.formName;
            request.tableName = check.tableName;
            request.isCancelled = isCancelled;
            request.onProgress = post;
            // A record without an id is passed over, because the rule is built from the
            // dereferenced id.
            for (const ControlRecord &r : records)
                if (r.id)
                    request.rules.append(ReportControlRule{*r.id, r.formName, r.tableName, r.leftExpression,
                                                           r.rightExpression, r.relation, r.cycl, r.comment});
            request.tableIds = tableIds;
            request.year = check.year;
            request.summaryReportId = report;
            // The service reports a cancel by throwing. It is caught here so that stopping a check
            // does not arrive at failed as an error text.
            try {
                return SummaryControlCheckOutcome{
                    FormEntryControlsCheckService(*formStore, ReportControlEvaluator()).run(request), false};
            } catch (const FormEntryControlsCheckCancelled &) {
                return SummaryControlCheckOutcome{{}, true};
            }
        }),
        this,
        [done = std::move(done)](SummaryControlCheckOutcome outcome) {
            if (!outcome.cancelled)
                logFormControlEvaluationFailures(outcome.violations);
            done(std::move(outcome));
        },
        std::move(failed));
}

FormPrintViewModel SummaryReportFormsViewModel::printing() const
{
    return FormPrintViewModel(_context->get<SerialExecutor>(),
                              _context->get<RepositoryBuilder<FormDataPrintStore>>()->build(),
                              _context->get<RepositoryBuilder<FormDataEntryRepository>>()->build());
}

SummaryExcelExportsViewModel SummaryReportFormsViewModel::excelExports() const
{
    return SummaryExcelExportsViewModel(_context);
}

// A heading is optional, so a null context, an unregistered repository, a read that throws and a
// blank title all give nullopt. The read blocks the calling thread until it returns.
std::optional<QString> SummaryReportFormsViewModel::activeLevelTitle(qint64 subReportId) const
{
    const auto levels = _context ? _context->find<RepositoryBuilder<SubReportsRepository>>() : nullptr;
    if (!levels)
        return std::nullopt;
    try {
        const auto title = levels->build()->loadActiveTitleById(subReportId);
        if (title && !title->trimmed().isEmpty())
            return title->trimmed();
    } catch (const std::exception &) {
        // The heading keeps its default; the check itself is done.
    }
    return std::nullopt;
}
