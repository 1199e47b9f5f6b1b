// The grid builder on its own: where stored values land, and the notices of
// the selection's title tints, which must stay inside the title bands (a
// notice over the data area has the grid draw all of it again).
#include "features/form_data_entry/presentation/form_table_worksheet_data_builder.h"

#include "shared/data/form_table_cell_coordinates.h"
#include "worksheet/core/data/data_change_event.h"

#include <QCoreApplication>
#include <algorithm>
#include <tuple>
#include <gtest/gtest.h>

using namespace worksheet;

namespace {

// 3 header rows, 2 side-title columns, 57 data rows by 28 data columns.
FormTableLayoutForEntry layout()
{
    FormTableLayoutForEntry l;
    l.fixedRows = 3;
    l.fixedColumns = 2;
    l.totalRows = 60;
    l.totalColumns = 30;
    return l;
}

TEST(FormTableWorksheetDataBuilderTest, StoredValuesLandAtTheirGridCellsAndOthersAreIgnored)
{
    const CellValueMap values{{QStringLiteral("4_5"), 12.0},   {QStringLiteral("31_61"), 7.0},
                              {QStringLiteral("2_2"), 3.0},    {QStringLiteral("5_6"), 1e-13},
                              {QStringLiteral("x_5"), 9.0},    {QStringLiteral("6_7"), -2.5}};
    const auto data = FormTableWorksheetDataBuilder::build(values, {}, layout());
    ASSERT_TRUE(data->valueAt(CellCoordinate(3, 2)));
    EXPECT_DOUBLE_EQ(data->valueAt(CellCoordinate(3, 2))->numberValue(), 12.0);
    ASSERT_TRUE(data->valueAt(CellCoordinate(59, 29)));
    EXPECT_DOUBLE_EQ(data->valueAt(CellCoordinate(59, 29))->numberValue(), 7.0);
    ASSERT_TRUE(data->valueAt(CellCoordinate(5, 4)));
    EXPECT_DOUBLE_EQ(data->valueAt(CellCoordinate(5, 4))->numberValue(), -2.5);
    // A title cell's key, a value below 1e-12 and a key that is no address.
    EXPECT_FALSE(data->valueAt(CellCoordinate(0, 0)));
    EXPECT_FALSE(data->valueAt(CellCoordinate(4, 3)));
    EXPECT_EQ(data->valueCount(), 3);

    // The same values by stored column and row make the same grid.
    FormulaCellTable dense(layout().totalColumns + 2, layout().totalRows + 2);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (const auto at = parseCellValueKey(it.key()))
            dense.set(at->first, at->second, it.value());
    const auto fromDense = FormTableWorksheetDataBuilder::build(dense, {}, layout());
    EXPECT_EQ(fromDense->valueCount(), data->valueCount());
    for (int row = 0; row < layout().totalRows; ++row)
        for (int column = 0; column < layout().totalColumns; ++column) {
            const CellValue *a = data->valueAt(CellCoordinate(row, column));
            const CellValue *b = fromDense->valueAt(CellCoordinate(row, column));
            ASSERT_EQ(bool(a), bool(b)) << row << " " << column;
            if (a && a->isNumber()) {
                EXPECT_DOUBLE_EQ(a->numberValue(), b->numberValue()) << row << " " << column;
            }
        }
}

TEST(FormTableWorksheetDataBuilderTest, SelectionTintNoticesStayInsideTheTitleBands)
{
    const FormTableLayoutForEntry l = layout();
    const auto data = FormTableWorksheetDataBuilder::build(CellValueMap(), {}, l);
    QList<CellRange> notices;
    auto subscription = data->changes().listen(qApp, [&](const DataChangeEvent &event) {
        if (event.range)
            notices << *event.range;
        else if (event.cell)
            notices << CellRange::single(*event.cell);
    });
    const struct {
        const char *name;
        CellRange selection;
    } moves[] = {
        {"a cell deep in the data area", CellRange(40, 20, 40, 20)},
        {"a cell near the titles", CellRange(4, 3, 4, 3)},
        {"a block", CellRange(10, 5, 30, 12)},
        {"the corner", CellRange(0, 0, 1, 1)},
    };
    QSet<CellCoordinate> previous;
    for (const auto &move : moves) {
        const QSet<CellCoordinate> targets = FormTableWorksheetDataBuilder::selectionHeaderStyleTargets(*data, l, move.selection);
        ASSERT_FALSE(targets.isEmpty()) << move.name;
        notices.clear();
        FormTableWorksheetDataBuilder::refreshSelectionHeaderTints(*data, l, targets, previous);
        QCoreApplication::processEvents();
        EXPECT_FALSE(notices.isEmpty()) << move.name;
        for (const CellRange &range : notices)
            EXPECT_FALSE(range.intersects(CellRange(l.fixedRows, l.fixedColumns, l.totalRows - 1, l.totalColumns - 1)))
                << move.name << ": a notice reaches the data area";
        for (const CellCoordinate &cell : targets)
            EXPECT_EQ(data->getStyle(cell)->backgroundColor, FormTableWorksheetDataBuilder::kSelectionHeaderTint)
                << move.name;
        for (const CellCoordinate &cell : previous)
            if (!targets.contains(cell)) {
                EXPECT_EQ(data->getStyle(cell)->backgroundColor, FormTableWorksheetDataBuilder::kTitleBackground)
                    << move.name;
            }
        previous = targets;
    }
    subscription.cancel();
}

// Titles land at their cells with their block's style; blocks merge in the
// order of their first cells' keys as texts, and a block that takes a cell of
// an earlier one (a damaged file) must not stop the table from opening.
TEST(FormTableWorksheetDataBuilderTest, TitlesTheirStylesAndMerges)
{
    FormTableLayoutForEntry l = layout();
    l.setTitleText(1, 3, QStringLiteral("\uFEFFГрафы\u00A0"));
    l.setTitleHorizontalAlign(1, 3, "C");
    l.setTitleVerticalAlign(1, 3, "B");
    l.setTitleStyle(1, 3, FormTableTitleCellStyle{"Arial", 12, true, false, 0, 2});
    l.addTitleBlock(1, 3, 1, 4);
    l.setTitleText(1, 4, "под объединением");
    // A corner block stored from its bottom right: shown at its top left.
    l.addTitleBlock(3, 2, 1, 1);
    l.setTitleText(3, 2, "Наименование");
    l.setTitleText(20, 1, "Двадцатая");
    l.addTitleBlock(20, 1, 22, 1);
    // The later block takes 10_2 from the earlier one; the earlier one's
    // first key "10_1" comes before "10_2", so the earlier one is merged.
    l.addTitleBlock(10, 1, 11, 2);
    l.addTitleBlock(9, 2, 10, 2);
    l.setTitleText(10, 1, "Десятая");
    l.setTitleText(9, 2, "Девятая");

    std::unique_ptr<SparseWorksheetData> data;
    ASSERT_NO_THROW(data = FormTableWorksheetDataBuilder::build(CellValueMap(), {}, l));
    QList<CellRange> regions;
    for (const MergeRegion &region : data->mergedCells().regions())
        regions << region.range;
    std::sort(regions.begin(), regions.end(), [](const CellRange &a, const CellRange &b) {
        return std::tie(a.startRow, a.startColumn) < std::tie(b.startRow, b.startColumn);
    });
    EXPECT_EQ(regions, (QList<CellRange>{CellRange(0, 0, 2, 1), CellRange(0, 2, 0, 3), CellRange(9, 0, 10, 1),
                                         CellRange(19, 0, 21, 0)}));

    const auto textAt = [&data](int row, int column) {
        const CellValue *v = data->valueAt(CellCoordinate(row, column));
        return v && v->isText() ? v->stringValue() : QString();
    };
    EXPECT_EQ(textAt(0, 0), "Наименование");
    ASSERT_TRUE(data->getRichText(CellCoordinate(0, 0)));
    EXPECT_EQ(data->getRichText(CellCoordinate(0, 0))->first().text, QStringLiteral("Наименование"));
    EXPECT_EQ(textAt(0, 2), "Графы");
    EXPECT_EQ(textAt(0, 3), "");
    EXPECT_EQ(textAt(19, 0), "Двадцатая");
    EXPECT_EQ(textAt(9, 0), "Десятая");
    EXPECT_EQ(textAt(8, 1), "Девятая");
    for (const CellCoordinate cell : {CellCoordinate(0, 2), CellCoordinate(0, 3)}) {
        const auto style = data->getStyle(cell);
        ASSERT_TRUE(style);
        EXPECT_EQ(style->textAlignment, CellTextAlignment::center);
        EXPECT_EQ(style->verticalAlignment, CellVerticalAlignment::bottom);
        EXPECT_EQ(style->indent, 8.0);
        EXPECT_EQ(style->backgroundColor, FormTableWorksheetDataBuilder::kTitleBackground);
    }
    const auto plain = data->getStyle(CellCoordinate(1, 0));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->textAlignment, CellTextAlignment::left);
    EXPECT_EQ(plain->verticalAlignment, CellVerticalAlignment::top);
    EXPECT_FALSE(plain->indent);
    const auto rich = data->getRichText(CellCoordinate(0, 2));
    ASSERT_TRUE(rich && rich->size() == 1 && rich->first().style);
    EXPECT_EQ(rich->first().style->fontSize, 12.0);
    EXPECT_EQ(rich->first().style->fontWeight, 700);
    EXPECT_EQ(rich->first().style->fontFamily, QStringLiteral("Arial"));
}

} // namespace
