// The grid builder on its own: where stored values land, and the notices of
// the selection's title tints, which must stay inside the title bands (a
// notice over the data area has the grid draw all of it again).
#include "features/form_data_entry/presentation/form_table_worksheet_data_builder.h"

#include "features/form_data_entry/domain/form_table_cell_coordinates.h"
#include "worksheet/core/data/data_change_event.h"

#include <QCoreApplication>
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
            if (a && a->isNumber())
                EXPECT_DOUBLE_EQ(a->numberValue(), b->numberValue()) << row << " " << column;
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
            if (!targets.contains(cell))
                EXPECT_EQ(data->getStyle(cell)->backgroundColor, FormTableWorksheetDataBuilder::kTitleBackground)
                    << move.name;
        previous = targets;
    }
    subscription.cancel();
}

} // namespace
