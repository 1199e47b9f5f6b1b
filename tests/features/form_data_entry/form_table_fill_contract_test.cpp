// The contract of FormTableFillStore: what the table fill screen opens with: layout, context, navigation, over both stores.
#include "form_data_entry_contract.h"

#include "features/form_data_entry/data/form_table_fill_store.h"
#include "support/title_maps.h"

namespace {

// Checks what the fill store hands to the table fill screen, with the same expectations for each
// kind of store the shared contract is instantiated with. A table's layout is read on its own
// first, then as part of a fill context for an organisation or a summary report, and last comes
// the navigation order. An unknown table id gives an empty result, whereas an unknown organisation
// id is refused as not found.
class FormTableFillContractTest : public FormDataEntrySectionContractTest<FormTableFillStore> {};

} // namespace

INSTANTIATE_STORE_CONTRACT(FormTableFillContractTest);

TEST_P(FormTableFillContractTest, LayoutOfATable)
{
    const auto layout = section().loadTableLayout(ids().tableF11_1000);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->fixedColumns, 2);
    EXPECT_EQ(layout->fixedRows, 2);
    EXPECT_EQ(layout->totalColumns, 5);
    EXPECT_EQ(layout->totalRows, 5);
    EXPECT_FALSE(layout->isCalculatedForm);
    EXPECT_EQ(layout->columnWidthsByIndex.value(1), 120.0);
    // Title keys are "row_column" counted from 1, so "1_3" is the header over the first data
    // column after two side columns.
    EXPECT_EQ(title_maps::texts(*layout).value(QStringLiteral("1_3")), QStringLiteral("Число коек"));
    EXPECT_TRUE(title_maps::covers(*layout).contains(QStringLiteral("1_4")));
    // A merged title keeps its text at its first cell; a cell it covers, such as "2_1", leads back
    // to that anchor "1_1".
    EXPECT_EQ(title_maps::anchors(*layout).value(QStringLiteral("2_1")), QStringLiteral("1_1"));
    EXPECT_EQ(title_maps::styles(*layout).value(QStringLiteral("1_1")).fontName, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(section().loadTableLayout(ids().tableF99_1000)->isCalculatedForm);
    EXPECT_FALSE(section().loadTableLayout(999999));
}

TEST_P(FormTableFillContractTest, FillContextOfAnOrganisationAndOfASummaryReport)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const auto context = section().loadTableFillContext(ids().orgNorthHospital, ids().tableF11_1000, kYear);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->layout.tableId, ids().tableF11_1000);
    EXPECT_EQ(context->cellValues.size(), 6);
    EXPECT_EQ(context->formId, ids().formF11);
    EXPECT_EQ(context->formName, QStringLiteral("Ф11"));
    EXPECT_EQ(context->tableName, QStringLiteral("(1000)"));
    EXPECT_EQ(context->hospitalTitle, QStringLiteral("ЦРБ Северная"));
    EXPECT_EQ(context->screenTitle, QStringLiteral("Ф11 — (1000) Коечный фонд"));
    ASSERT_EQ(context->navItems.size(), 2); // Ф99 is calculated
    EXPECT_EQ(context->navItems[1].tableName, QStringLiteral("(2000)"));
    // The organisation exists here, so it is the unknown table alone that empties the result.
    EXPECT_FALSE(section().loadTableFillContext(ids().orgNorthHospital, 999999, kYear));

    const auto summary = section().loadSummaryTableFillContext(ids().summaryReport, ids().tableF11_1000, kYear);
    ASSERT_TRUE(summary);
    // Stored addresses lie one above the grid's count from 1: after two header rows and two side
    // columns the first data cell is 4, 4.
    EXPECT_EQ(summary->cellValues, (StoredCells{{4, 4, 18}}));
    // A summary context leaves the form id and the organisation title unset, so a reader has to
    // test them before use.
    EXPECT_FALSE(summary->formId);
    EXPECT_FALSE(summary->hospitalTitle);
    // The summary navigates like its first node, a territory of no type.
    EXPECT_TRUE(summary->navItems.isEmpty());
}

TEST_P(FormTableFillContractTest, NavigationFollowsTheEffectiveFormsOfTheType)
{
    // «Детские больницы» inherits the forms of «Больницы».
    const QList<FormDataTableNavItem> items = section().loadDataEntryTableNavigationOrder(ids().orgSouthHospital);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].tableId, ids().tableF11_1000);
    EXPECT_EQ(items[0].formName, QStringLiteral("Ф11"));
    EXPECT_EQ(items[0].tableTitle, QStringLiteral("Коечный фонд"));
    // A known node without a type is no error: it has no forms and so an empty order.
    EXPECT_TRUE(section().loadDataEntryTableNavigationOrder(ids().territoryNorth).isEmpty());
    EXPECT_TRUE(refusedAsNotFound([&] { section().loadDataEntryTableNavigationOrder(987654); }));
}
