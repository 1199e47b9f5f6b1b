#include "features/calculated_forms/presentation/calculated_forms_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "shared/services/logging/app_logger.h"

namespace {

struct Lists {
    QList<CalculatedFormsSummaryRow> reports;
    QList<CalculatedFormsFormRow> forms;
};

} // namespace

CalculatedFormsViewModel::CalculatedFormsViewModel(StoreBuilder store, SerialExecutor &executor,
                                                   std::optional<QSet<qint64>> visibleSummaryReportIds, QObject *parent)
    : QObject(parent), _store(std::move(store)), _executor(executor), _visible(std::move(visibleSummaryReportIds))
{
}

void CalculatedFormsViewModel::publish(CalculatedFormsState state, bool newForms)
{
    if (newForms)
        ++_generation;
    _state = std::move(state);
    emit stateChanged();
}

void CalculatedFormsViewModel::load()
{
    CalculatedFormsState loading;
    loading.loading = true;
    loading.summaryReports = _state.summaryReports;
    loading.selectedSummaryReportId = _state.selectedSummaryReportId;
    loading.calculatedForms = _state.calculatedForms;
    publish(loading, false);
    const StoreBuilder store = _store;
    const auto visible = _visible;
    orvanta::async::whenDone(
        _executor.submit([store, visible] {
            const auto repo = store();
            Lists lists{repo->loadSummaryReportsForCalculatedForms(), repo->loadCalculatedForms()};
            if (visible)
                lists.reports.removeIf([&](const CalculatedFormsSummaryRow &r) { return !visible->contains(r.id); });
            return lists;
        }),
        this,
        [this](Lists lists) {
            CalculatedFormsState next = _state;
            next.loading = false;
            next.errorMessage.reset();
            if (!lists.reports.isEmpty())
                next.selectedSummaryReportId = lists.reports.first().id;
            next.summaryReports = std::move(lists.reports);
            next.calculatedForms = std::move(lists.forms);
            publish(next, true);
        },
        [this](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Ошибка загрузки рассчитываемых форм"),
                                        QStringLiteral("CalculatedForms"), message);
            CalculatedFormsState failed = _state;
            failed.loading = false;
            failed.errorMessage = message;
            publish(failed, false);
        });
}

void CalculatedFormsViewModel::selectSummaryReport(qint64 id)
{
    if (_state.loading)
        return;
    CalculatedFormsState next = _state;
    next.selectedSummaryReportId = id;
    publish(next, false);
}
