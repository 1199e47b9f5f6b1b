/*
 * Loads the lists, keeps the chosen summary report and runs recalculations for the calculated
 * forms screen. Store work is submitted to the serial executor with copies of the factories, and
 * whenDone brings the result or the error text back to this object. List changes go through
 * publish(), which replaces the whole state and signals it; recalculation has its own flag and
 * signals and leaves the state alone.
 */
#include "features/calculated_forms/presentation/calculated_forms_view_model.h"

#include "core/async/serial_executor.h"
#include "features/calculated_forms/data/calculated_forms_repository.h"
#include "core/async/ui_async.h"
#include "features/calculated_forms/data/calculation_conditions_repository.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "features/form_printing/data/form_data_print_store.h"
#include "shared/services/logging/app_logger.h"

#include <QPointer>

namespace {

const QString kTag = QStringLiteral("CalculatedForms");

struct Lists {
    QList<CalculatedFormsSummaryRow> reports;
    QList<CalculatedFormsFormRow> forms;
};

} // namespace

CalculatedFormsViewModel::CalculatedFormsViewModel(CalculatedFormsStores stores, std::shared_ptr<SerialExecutor> executor,
                                                   std::optional<QSet<qint64>> visibleSummaryReportIds, QObject *parent)
    : QObject(parent), _stores(std::move(stores)), _executor(std::move(executor)),
      _visible(std::move(visibleSummaryReportIds))
{
}

// The counter and the state are both updated before the signal, so a listener that compares
// formsGeneration() already finds the matching forms in state(). Pass newForms only when the form
// list was read anew.
void CalculatedFormsViewModel::publish(CalculatedFormsState state, bool newForms)
{
    if (newForms)
        ++_generation;
    _state = std::move(state);
    emit stateChanged();
}

void CalculatedFormsViewModel::load()
{
    // The old lists and selection are carried over so they stay available during the load, while
    // an earlier error message is dropped.
    CalculatedFormsState loading;
    loading.loading = true;
    loading.summaryReports = _state.summaryReports;
    loading.selectedSummaryReportId = _state.selectedSummaryReportId;
    loading.calculatedForms = _state.calculatedForms;
    publish(loading, false);
    const auto store = _stores.lists;
    const auto visible = _visible;
    // The job captures copies and not this, so the worker never touches the view model's fields.
    orvanta::async::whenDone(
        _executor->submit([store, visible] {
            const auto repo = store();
            Lists lists{repo->loadSummaryReportsForCalculatedForms(), repo->loadCalculatedForms()};
            // With visible ids {4, 9}, loaded reports 3, 4, 9 become 4, 9 in the same order, and 4
            // is then selected below.
            if (visible)
                lists.reports.removeIf([&](const CalculatedFormsSummaryRow &r) { return !visible->contains(r.id); });
            return lists;
        }),
        this,
        [this](Lists lists) {
            CalculatedFormsState next = _state;
            next.loading = false;
            next.errorMessage.reset();
            // A successful reload moves the selection back to the first report, even if the user
            // had chosen another.
            if (!lists.reports.isEmpty())
                next.selectedSummaryReportId = lists.reports.first().id;
            next.summaryReports = std::move(lists.reports);
            next.calculatedForms = std::move(lists.forms);
            publish(next, true);
        },
        [this](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Ошибка загрузки рассчитываемых форм"),
                                        kTag, message);
            // A failed load keeps the previous lists and the generation, and adds only the error
            // text.
            CalculatedFormsState failed = _state;
            failed.loading = false;
            failed.errorMessage = message;
            publish(failed, false);
        });
}

void CalculatedFormsViewModel::selectSummaryReport(qint64 id)
{
    // A finishing load sets the selection itself and would overwrite a choice made meanwhile.
    if (_state.loading)
        return;
    CalculatedFormsState next = _state;
    next.selectedSummaryReportId = id;
    publish(next, false);
}

// The rows go straight to the caller through the future; neither the state nor the generation
// changes, and a failure is not logged here.
QFuture<QList<CalculatedFormsTableRow>> CalculatedFormsViewModel::loadTables(qint64 formId)
{
    const auto store = _stores.lists;
    return _executor->submit([store, formId] { return store()->loadTablesForForm(formId); });
}

void CalculatedFormsViewModel::recalculateForm(qint64 formId, bool roundResults, qint64 summaryReportId, int year)
{
    if (_recalculating)
        return;
    // Set before the job is submitted, so a second call made while the first is still queued is
    // ignored too.
    _recalculating = true;
    const auto store = _stores.conditions;
    // Progress texts arrive on the worker; they are told on the UI thread.
    const QPointer<CalculatedFormsViewModel> self(this);
    const auto onProgress = [self](const QString &text) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, text] {
                if (self)
                    emit self->recalculationProgress(text);
            },
            Qt::QueuedConnection);
    };
    orvanta::async::whenDone(
        _executor->submit([store, formId, roundResults, summaryReportId, year, onProgress] {
            store()->recalculateCalculatedForm(formId, roundResults, summaryReportId, year, onProgress);
        }),
        this,
        [this] {
            // Cleared before the signal, so a listener may start the next recalculation from its
            // handler.
            _recalculating = false;
            emit recalculationFinished(true, {});
        },
        [this, formId, summaryReportId](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Пересчёт рассчитываемой формы formId=%1 summaryId=%2")
                                            .arg(formId)
                                            .arg(summaryReportId),
                                        kTag, message);
            _recalculating = false;
            emit recalculationFinished(false, message);
        });
}

// Both stores are built right here on the caller's thread, unlike the other methods, which call
// their factory inside the submitted job. Each call gives a new print view model on the same
// executor.
FormPrintViewModel CalculatedFormsViewModel::printing() const
{
    return FormPrintViewModel(_executor, _stores.prints(), _stores.formData());
}
