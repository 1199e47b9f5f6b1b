/*
 * Combines a table's layout with its stored cell values into a formula bundle, using only reads
 * that the concrete stores supply. The entry methods build the bundle first and then pass it
 * through one helper, which adds the key made from the form and table names. A missing layout or
 * missing names give an empty result, while exceptions from the reads pass through.
 */
#include "features/form_data_entry/data/form_data_entry_repository.h"

#include "features/form_data_entry/domain/table_formula_bundle_builder.h"

namespace {

std::optional<TableFormulaBundleEntry> bundleEntry(FormDataEntryRepository &store,
                                                   const std::optional<TableFormulaBundle> &bundle, qint64 tableId)
{
    if (!bundle)
        return std::nullopt;
    // The names are read only once there is a bundle to label.
    const auto names = store.loadFormAndTableNames(tableId);
    if (!names)
        return std::nullopt;
    return TableFormulaBundleEntry{*bundle, tableFormulaBundleKey(names->formName, names->tableName)};
}

} // namespace

std::optional<TableFormulaBundle> FormDataEntryRepository::loadTableFormulaBundle(qint64 hospitalId, qint64 tableId,
                                                                                  int year)
{
    // The layout comes first, so a table without one costs no read of its values.
    const auto layout = loadTableLayout(tableId);
    if (!layout)
        return std::nullopt;
    return tableFormulaBundle(*layout, loadCellValues(hospitalId, tableId, year));
}

std::optional<TableFormulaBundle> FormDataEntryRepository::loadSummaryTableFormulaBundle(qint64 summaryReportId,
                                                                                         qint64 tableId, int year)
{
    // Differs from the method above only in the source of the values.
    const auto layout = loadTableLayout(tableId);
    if (!layout)
        return std::nullopt;
    return tableFormulaBundle(*layout, loadSummaryCellValues(summaryReportId, tableId, year));
}

std::optional<TableFormulaBundleEntry> FormDataEntryRepository::loadTableFormulaBundleEntry(qint64 hospitalId,
                                                                                            qint64 tableId, int year)
{
    return bundleEntry(*this, loadTableFormulaBundle(hospitalId, tableId, year), tableId);
}

std::optional<TableFormulaBundleEntry>
FormDataEntryRepository::loadSummaryTableFormulaBundleEntry(qint64 summaryReportId, qint64 tableId, int year)
{
    return bundleEntry(*this, loadSummaryTableFormulaBundle(summaryReportId, tableId, year), tableId);
}
