/*
 * Plugs calculated tables into the table fill screen through one extension object registered for
 * that kind. Recalculation and formula masks are handed out as closures, so the store is queried
 * when the caller runs them, not when it asks for them. The menu part instead gets a factory that
 * assembles the dialog's view model and decoder on demand.
 */
#include "features/calculated_forms/presentation/calculated_table_fill_view_model_extension.h"

#include "core/async/serial_executor.h"
#include "features/calculated_forms/data/calculation_conditions_repository.h"
#include "features/calculated_forms/domain/calculated_formula_targets.h"
#include "features/calculated_forms/presentation/calculated_condition_edit_view_model.h"
#include "features/calculated_forms/presentation/calculated_formula_menu_controller.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "features/form_data_entry/presentation/form_table_fill_extension.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"
#include "shared/services/formula/formula_decoder.h"

namespace {

std::shared_ptr<CalculationConditionsRepository> conditionsOf(const AppContext &context)
{
    return context.get<RepositoryBuilder<CalculationConditionsRepository>>()->build();
}

class CalculatedTableFillExtension final : public FormTableFillExtension {
public:
    std::function<CellValueMap()> recalculation(const AppContext &context, const FormTableFillSummaryTable &table,
                                                bool round) const override
    {
        // The repository is built here, and the closure holds it together with a copy of the
        // table. It refers to neither the context nor the table argument, so it can run after both
        // are gone.
        return [conditions = conditionsOf(context), table, round] {
            return conditions->recalculateCalculatedTable(round, table.summaryReportId, table.tableId, table.year);
        };
    }

    std::function<QMap<QString, int>()> formulaMasks(const AppContext &context, qint64 tableId, int dataColumns,
                                                     int dataRows) const override
    {
        return [conditions = conditionsOf(context), tableId, dataColumns, dataRows] {
            return calculated_formula::formulaMasks(conditions->loadCalculatedConditions(tableId), dataColumns,
                                                    dataRows);
        };
    }

    FormTableFillMenuPart *menuPart(const std::shared_ptr<const AppContext> &context,
                                    FormTableFillMenuPart::Inputs inputs, QObject *parent) const override
    {
        // The dialog's stores are taken when it opens, as the screen's are
        // when it reads.
        auto services = [context] {
            // Each call makes a new view model, so two openings of the dialog share no editing
            // state. The closure keeps the context alive through its shared pointer.
            CalculatedConditionDialogServices out{
                std::make_shared<CalculatedConditionEditViewModel>(
                    conditionsOf(*context), context->get<RepositoryBuilder<FormDataEntryRepository>>()->build(),
                    context->get<SerialExecutor>()),
                nullptr};
            // The decoder is optional: it is looked up with find, and when none is registered the
            // dialog's services keep the null pointer set above.
            if (auto decoders = context->find<RepositoryBuilder<FormulaDecoder>>())
                out.decoder = decoders->build();
            return out;
        };
        return new CalculatedFormulaMenuController(std::move(inputs), std::move(services), parent);
    }
};

} // namespace

void registerCalculatedTableFillExtension()
{
    // One instance serves every screen, which works because the extension has no fields.
    form_table_fill_extensions::add(FormTableFillKind::calculated, std::make_shared<CalculatedTableFillExtension>());
}
