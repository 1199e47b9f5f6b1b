// The contract of FormCalculationConditionsStore: the controls a table highlights and the conditions of calculated tables, over both stores.
#include "form_data_entry_contract.h"

#include "features/form_data_entry/data/form_calculation_conditions_store.h"

namespace {

// Fixes the section type, so that section() in the cases below is the
// FormCalculationConditionsStore part, while store() reaches the whole repository.
class FormCalculationConditionsContractTest : public FormDataEntrySectionContractTest<FormCalculationConditionsStore> {};

} // namespace

INSTANTIATE_STORE_CONTRACT(FormCalculationConditionsContractTest);

TEST_P(FormCalculationConditionsContractTest, HighlightControlsOfATable)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    FDE_REQUIRE_ROUTE(*stores, "/form-controls?kind=interForm&filter=all");
    const QList<FormTableHighlightControl> controls = section().loadTableHighlightControls(ids().tableF11_1000);
    ASSERT_EQ(controls.size(), 4);
    const auto layout = store().loadTableLayout(ids().tableF11_1000);
    // The index is keyed by layout position, not by the stored "row_column" key: "0_c0" is looked
    // up here, where cell maps use keys such as "3_3".
    const FormTableControlHighlightIndex index = FormTableCellHighlight::controlIndexReporting(
        controls, QStringLiteral("Ф11"), *layout, {}, QStringLiteral("(1000)"));
    ASSERT_TRUE(index[QStringLiteral("0_c0")]);
    EXPECT_GE(index[QStringLiteral("0_c0")]->intraTableCount, 1);
    // Two intra-table controls stand against the four highlight controls above, so the highlight
    // list is wider than the table's own intra-table checks.
    EXPECT_EQ(store().loadIntraTableControls(ids().tableF11_1000).size(), 2);
}

TEST_P(FormCalculationConditionsContractTest, CalculatedTablesWithTheirConditions)
{
    const qint64 t = addCalculatedTable(year());
    const CellValueMap expected{{QStringLiteral("3_3"), 18}, {QStringLiteral("3_4"), 1}, {QStringLiteral("4_3"), 8},
                                {QStringLiteral("4_4"), 3}};
    EXPECT_EQ(store().recalculateCalculatedTable(false, ids().summaryReport, t, kYear), expected);
    const qint64 form = year().main().rawQuery("SELECT form_id FROM form_tables WHERE id = ?", {t})[0].toInt("form_id");
    // Spoils one stored result first: 0.5 in cell 3_3 must become 18 again, which shows that
    // recalculating the whole form overwrites old values and does not just fill gaps.
    year().setSummaryCell(ids().summaryReport, t, 3, 3, 0.5);
    store().recalculateCalculatedForm(form, true, ids().summaryReport, kYear);
    EXPECT_EQ(store().loadSummaryCellValues(ids().summaryReport, t, kYear), expected);
}
