/*
 * Hands a summary-level screen its database work as jobs for the shared serial executor: one query
 * for the hospitals included in a summary, and an export view model that opens its stores through
 * a callback. Both methods look up repository builders on the calling thread and call build()
 * inside the job, so the lambdas capture builders and plain values, not this object.
 */
#include "features/summary_reports/presentation/summary_excel_exports_view_model.h"

#include "core/async/serial_executor.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "features/form_transfer/data/repository_form_excel_export_source.h"
#include "features/summary_reports/data/summary_reports_repository.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"

SummaryExcelExportsViewModel::SummaryExcelExportsViewModel(std::shared_ptr<const AppContext> context)
    : _context(std::move(context))
{
}

QFuture<QList<FormExcelIncomingUnit>> SummaryExcelExportsViewModel::loadIncomingUnits(qint64 summaryReportId) const
{
    const auto summaries = _context->get<RepositoryBuilder<SummaryReportsRepository>>();
    return _context->get<SerialExecutor>()->submit([summaries, summaryReportId] {
        QList<FormExcelIncomingUnit> units;
        for (const SummaryIncludedHospital &h : summaries->build()->loadSummaryIncludedHospitals(summaryReportId))
            units.append(FormExcelIncomingUnit{h.id, h.title});
        return units;
    });
}

FormExcelExportViewModel SummaryExcelExportsViewModel::exports() const
{
    const auto forms = _context->get<RepositoryBuilder<FormDataEntryRepository>>();
    const auto prints = _context->get<RepositoryBuilder<FormDataPrintStore>>();
    return FormExcelExportViewModel(_context->get<SerialExecutor>(), [forms, prints](const auto &use) {
        const auto store = forms->build();
        const auto titles = prints->build();
        // The source and both stores are locals of one job, so use must finish with the reference
        // before it returns.
        RepositoryFormExcelExportSource source(*store, *titles);
        use(source);
    });
}
