// The contract of TableTitleStore: edits of a table's titles, row heights and column widths, over both stores.
#include "form_data_entry_contract.h"

#include "features/form_data_entry/data/table_title_store.h"
#include "support/title_maps.h"

namespace {

class TableTitleContractTest : public FormDataEntrySectionContractTest<TableTitleStore> {};

} // namespace

INSTANTIATE_STORE_CONTRACT(TableTitleContractTest);

TEST_P(TableTitleContractTest, TitlesRowHeightsAndColumnWidths)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 t = ids().tableF11_2000;
    TableTitleStyle style;
    style.text = QStringLiteral("Объединено");
    style.fontBold = true;
    // Corners are row, column, row, column, counted from 1. Column 3 is given before column 2, yet
    // the title lands on the left cell, 1_2, and 1_3 becomes a covered cell without text of its
    // own.
    section().mergeTableTitleCells(t, 1, 3, 1, 2, style);
    auto layout = store().loadTableLayout(t);
    EXPECT_EQ(title_maps::texts(*layout).value(QStringLiteral("1_2")), QStringLiteral("Объединено"));
    EXPECT_FALSE(title_maps::texts(*layout).contains(QStringLiteral("1_3")));
    EXPECT_TRUE(title_maps::covers(*layout).contains(QStringLiteral("1_3")));
    EXPECT_TRUE(title_maps::styles(*layout).value(QStringLiteral("1_2")).fontBold);
    // A rectangle of one cell is not a merge and throws.
    EXPECT_ANY_THROW(section().mergeTableTitleCells(t, 2, 2, 2, 2, style));

    style.text = QStringLiteral("Новый текст");
    style.fontBold = false;
    section().upsertTableTitleCell(t, 1, 2, style);
    layout = store().loadTableLayout(t);
    EXPECT_EQ(title_maps::texts(*layout).value(QStringLiteral("1_2")), QStringLiteral("Новый текст"));
    EXPECT_TRUE(title_maps::covers(*layout).contains(QStringLiteral("1_3"))); // span kept

    section().updateTableRowHeight(t, 2, 33.5);
    section().updateTableRowHeight(t, 9, 44); // no record yet: one is made
    section().updateTableColumnWidth(t, 8, 77);
    layout = store().loadTableLayout(t);
    EXPECT_EQ(layout->rowHeightsByIndex.value(2), 33.5);
    EXPECT_EQ(layout->rowHeightsByIndex.value(9), 44);
    EXPECT_EQ(layout->columnWidthsByIndex.value(8), 77);
}

TEST_P(TableTitleContractTest, MergeReplacesEveryTitleThatMeetsTheRectangle)
{
    // The last four numbers are 2 side columns, 3 header rows, 6 columns and 7 rows in all.
    const qint64 t = year().addTable(ids().formF11, QStringLiteral("(3100)"), QStringLiteral("Шапка"), 2, 3, 6, 7);
    year().addTitle(t, 1, 1, 1, 2, QStringLiteral("А"));
    year().addTitle(t, 1, 3, 1, 3, QStringLiteral("Б"));
    year().addTitle(t, 2, 1, 2, 3, QStringLiteral("В"));
    year().addTitle(t, 1, 5, 1, 5, QStringLiteral("Г"));
    TableTitleStyle style;
    style.text = QStringLiteral("Б");
    style.alignHorizontal = QStringLiteral("C");
    style.alignVertical = QStringLiteral("B");
    style.fontSize = 12;
    style.indent = 2;
    // Corners in either order.
    section().mergeTableTitleCells(t, 1, 4, 1, 2, style);
    const auto layout = store().loadTableLayout(t);
    ASSERT_TRUE(layout);
    // Comparing the whole map also proves that no text of "А" is left at 1_1.
    EXPECT_EQ(title_maps::texts(*layout),
              (QMap<QString, QString>{{"1_2", "Б"}, {"2_1", "В"}, {"1_5", "Г"}}));
    EXPECT_EQ(layout->titleAnchorIndices(1, 4), (std::pair<int, int>{1, 2}));
    // "А" is removed whole and not cut down, so column 1 stands alone again as its own anchor.
    EXPECT_EQ(layout->titleAnchorIndices(1, 1), (std::pair<int, int>{1, 1}));
    // Columns 3 and 4 are covered cells, so these reads must go through the anchor at column 2 to
    // return the merged style.
    EXPECT_EQ(layout->titleHorizontalAlignCode(1, 3), QStringLiteral("C"));
    EXPECT_EQ(layout->titleVerticalAlignCode(1, 3), QStringLiteral("B"));
    EXPECT_EQ(layout->titleStyleFor(1, 4).fontSize, 12);
    EXPECT_EQ(layout->titleStyleFor(1, 4).indent, 2);
}
