/*
 * Registers, under the summary kind of table, an extension whose two methods each build a
 * repository at once and return a callable that does the store work only when it is run.
 */
#include "features/summary_reports/presentation/summary_table_fill_view_model_extension.h"

#include "features/form_data_entry/presentation/form_table_fill_extension.h"
#include "features/summary_reports/data/summary_reports_repository.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"

namespace {

std::shared_ptr<SummaryReportsRepository> summariesOf(const AppContext &context)
{
    return context.get<RepositoryBuilder<SummaryReportsRepository>>()->build();
}

class SummaryTableFillExtension final : public FormTableFillExtension {
public:
    std::function<CellValueMap()> recalculation(const AppContext &context, const FormTableFillSummaryTable &table,
                                                bool) const override
    {
        // The shared pointer and a copy of the table are captured, not the references passed in,
        // so the callable can be run after this call has returned.
        return [summaries = summariesOf(context), table] {
            return summaries->recalculateSummaryTable(table.summaryReportId, table.tableId, table.year);
        };
    }

    std::function<std::optional<FormTableSummaryBreakdownTable>()>
    breakdown(const AppContext &context, const FormTableFillSummaryTable &table, qint64 dataColumn, qint64 dataRow,
              FormTableSummaryBreakdownKind kind) const override
    {
        // The column goes before the row, here and in the store call; both are qint64, so a swap
        // would still compile.
        return [summaries = summariesOf(context), table, dataColumn, dataRow, kind] {
            return summaries->loadSummaryLpuBreakdown(dataColumn, dataRow, kind, table.summaryReportId, table.tableId,
                                                      table.year);
        };
    }
};

} // namespace

void registerSummaryTableFillExtension()
{
    form_table_fill_extensions::add(FormTableFillKind::summary, std::make_shared<SummaryTableFillExtension>());
}
