/*
 * Packs a table's layout and values into a bundle and builds the key for it.
 * ReportControlEvaluator::pickFloatType composes the same key by hand, so the two must change
 * together.
 */
#include "features/form_data_entry/domain/table_formula_bundle_builder.h"

#include "shared/services/formula/multi_table_formula_evaluator.h"

TableFormulaBundle tableFormulaBundle(const FormTableLayoutForEntry &layout, const CellValueMap &values)
{
    TableFormulaBundle bundle;
    // The arguments are matched by position, with total columns before total rows.
    bundle.layout = TableFormulaLayout{layout.fixedRows, layout.totalColumns, layout.totalRows, layout.floatType};
    bundle.values.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        bundle.values.insert(it.key(), it.value());
    return bundle;
}

QString tableFormulaBundleKey(const QString &formName, const QString &tableName)
{
    return formName.trimmed().toUpper() + QLatin1Char('|')
           + MultiTableFormulaEvaluator::normalizeTableKeyForBundle(tableName);
}
