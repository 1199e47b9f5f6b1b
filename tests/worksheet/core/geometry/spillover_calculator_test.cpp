/*
 * Checks how far a cell's text may reach past its own borders, both as drawn text and in the open
 * editor. The fixture owns a sheet of 20 rows, 24 high, and 10 columns, 100 wide, and gives the
 * calculators its layout and merge list, so expected bounds can be worked out by hand. Drawn text
 * gets its width directly in an input record; the editor's text is measured by a fake with fixed
 * character sizes, which keeps fonts out of the results.
 */
#include "worksheet/core/data/sparse_worksheet_data.h"
#include "worksheet/core/geometry/editing_bounds_calculator.h"
#include "worksheet/core/geometry/spillover_calculator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace worksheet;

namespace {

// Every character is 10 wide; lines are 20 high and wrap at whole
// characters.
class FixedWidthMeasurer final : public TextMeasurer {
public:
    double singleLineWidth(const QString &text, const TextRunStyle &) const override { return 10.0 * double(text.size()); }
    double wrappedHeight(const QString &text, const TextRunStyle &, double width) const override
    {
        // At least one character goes on a line, so a width below 10 cannot cause a division by
        // zero further down.
        const int perLine = std::max(1, int(width / 10));
        int lines = 0;
        // The division rounds up: at 9 a line, 10 characters give (10 + 8) / 9 = 2 lines. An empty
        // line still counts as one.
        for (const QString &line : text.split(u'\n'))
            lines += std::max(1, int((line.size() + perLine - 1) / perLine));
        return 20.0 * lines;
    }
};

struct Grid {
    // Must stay declared before layout: members are initialised in this order, and layout takes a
    // pointer to this sheet's merge list.
    SparseWorksheetData data{20, 10};
    LayoutSolver layout{SpanList(20, {}, 24), SpanList(10, {}, 100), &data.mergedCells()};

    // The row is fixed at 3, so obstacles have to be placed in that row. For a merged cell the
    // caller must pass the region's full width as cellWidth.
    SpilloverExtent spill(int column, CellTextAlignment alignment, double textWidth, CellValueType type = CellValueType::text,
                          bool hashes = false, double indent = 0, double cellWidth = 100)
    {
        SpilloverCalculator::Input in;
        in.row = 3;
        in.column = column;
        in.alignment = alignment;
        in.valueType = type;
        in.cellWidth = cellWidth;
        in.indent = indent;
        in.textWidth = textWidth;
        in.data = &data;
        in.mergedCells = &data.mergedCells();
        in.layout = &layout;
        in.lastColumn = 9;
        in.showOverflowHashes = hashes;
        return SpilloverCalculator::compute(in);
    }
    void put(int row, int column)
    {
        data.batchUpdate([&](WorksheetDataBatch &b) { b.setCell(CellCoordinate(row, column), CellValue::number(1)); });
    }
};

} // namespace

TEST(SpilloverCalculatorTest, AlignmentDecidesTheDirection)
{
    Grid grid;
    using A = CellTextAlignment;
    // An extent lists first column, last column, total width and the hash flag. Text needs 8 more
    // than its own width: 250 becomes 258 and takes three columns. Centred, 152 becomes 160, and
    // the 60 too much is split, 30 to each side, which takes one column on both.
    EXPECT_EQ(grid.spill(4, A::left, 250), (SpilloverExtent{4, 6, 300, false}));
    EXPECT_EQ(grid.spill(4, A::right, 250), (SpilloverExtent{2, 4, 300, false}));
    EXPECT_EQ(grid.spill(4, A::center, 152), (SpilloverExtent{3, 5, 300, false}));
    EXPECT_EQ(grid.spill(4, A::left, 92), (SpilloverExtent{4, 4, 100, false}));
    // With no column left on the side the text grows towards, it keeps its own cell.
    EXPECT_EQ(grid.spill(0, A::right, 250), (SpilloverExtent{0, 0, 100, false}));
    EXPECT_EQ(grid.spill(9, A::left, 250), (SpilloverExtent{9, 9, 100, false}));
    // An indent of -5 counts as 0: room stays 92.
    EXPECT_EQ(grid.spill(4, A::left, 92, CellValueType::text, false, -5), (SpilloverExtent{4, 4, 100, false}));
    // 92 + 5 + 8 = 105, so the indent alone pushes the text into the next column.
    EXPECT_EQ(grid.spill(4, A::left, 92, CellValueType::text, false, 5), (SpilloverExtent{4, 5, 200, false}));
}

TEST(SpilloverCalculatorTest, NeighboursWithValuesOrMergesStopTheText)
{
    Grid grid;
    grid.put(3, 5);
    EXPECT_EQ(grid.spill(4, CellTextAlignment::left, 250), (SpilloverExtent{4, 4, 100, false}));
    // Each side is judged by itself: column 5 is taken, yet the left half still gets column 3.
    EXPECT_EQ(grid.spill(4, CellTextAlignment::center, 152), (SpilloverExtent{3, 4, 200, false}));
    Grid leftTaken;
    leftTaken.put(3, 3);
    EXPECT_EQ(leftTaken.spill(4, CellTextAlignment::center, 152), (SpilloverExtent{4, 5, 200, false}));
    // The merge covers column 3 of row 3 without holding a value, and that alone blocks the way to
    // the left.
    grid.data.mergeCells(CellRange(2, 3, 3, 3));
    EXPECT_EQ(grid.spill(4, CellTextAlignment::right, 250), (SpilloverExtent{4, 4, 100, false}));
}

TEST(SpilloverCalculatorTest, HashMarksForTooWideNumbers)
{
    Grid grid;
    for (CellValueType type : {CellValueType::number, CellValueType::boolean, CellValueType::date, CellValueType::duration})
        EXPECT_TRUE(grid.spill(4, CellTextAlignment::right, 250, type, true).showHashes);
    EXPECT_EQ(grid.spill(4, CellTextAlignment::left, 250, CellValueType::number, false), (SpilloverExtent{4, 6, 300, false}));
    // A formula gets no hash marks even when it is too wide and the flag is set.
    EXPECT_FALSE(grid.spill(4, CellTextAlignment::left, 250, CellValueType::formula, true).showHashes);
    EXPECT_FALSE(grid.spill(4, CellTextAlignment::left, 50, CellValueType::number, true).showHashes);
}

TEST(SpilloverCalculatorTest, MergedAnchorSpillsFromTheRegionsEdge)
{
    Grid grid;
    grid.data.mergeCells(CellRange(3, 2, 3, 3));
    // The region's 200 count as the cell's own width; of the 258 needed, 58 remain for column 4,
    // the first one past the merge.
    EXPECT_EQ(grid.spill(2, CellTextAlignment::left, 250, CellValueType::text, false, 0, 200), (SpilloverExtent{2, 4, 300, false}));
}

TEST(EditingBoundsCalculatorTest, HorizontalGrowthOverNextColumns)
{
    Grid grid;
    const FixedWidthMeasurer measurer;
    const EditingBoundsCalculator calc(measurer);
    const TextRunStyle style;
    const CellCoordinate cell(3, 4);
    // 95 wide text: 95 + 8 > 100, one more column.
    auto bounds = calc.computeHorizontal(cell, grid.layout, 9, &grid.data.mergedCells(), QString(10, u'x').left(9) + u'x', style);
    EXPECT_EQ(bounds.rect, QRectF(400, 72, 200, 24));
    EXPECT_EQ(bounds.lastColumn, 5);
    EXPECT_EQ(bounds.lastRow, 3);
    bounds = calc.computeHorizontal(cell, grid.layout, 9, &grid.data.mergedCells(), QString(9, u'x'), style);
    EXPECT_EQ(bounds.rect, QRectF(400, 72, 100, 24));
    EXPECT_EQ(bounds.lastColumn, 4);
    bounds = calc.computeHorizontal(cell, grid.layout, 9, &grid.data.mergedCells(), QString(), style);
    EXPECT_EQ(bounds.rect, QRectF(400, 72, 100, 24));
    // Values do not stop the editor, merged cells do; the grid's end does.
    grid.put(3, 5);
    grid.data.mergeCells(CellRange(3, 7, 4, 7));
    // Sixty characters need 608, but the merge in column 7 ends the growth after columns 4 to 6.
    bounds = calc.computeHorizontal(cell, grid.layout, 9, &grid.data.mergedCells(), QString(60, u'x'), style);
    EXPECT_EQ(bounds.lastColumn, 6);
    EXPECT_EQ(bounds.rect.width(), 300);
    bounds = calc.computeHorizontal(CellCoordinate(3, 8), grid.layout, 9, &grid.data.mergedCells(), QString(60, u'x'), style);
    EXPECT_EQ(bounds.lastColumn, 9);
}

TEST(EditingBoundsCalculatorTest, VerticalGrowthForWrappingText)
{
    Grid grid;
    const FixedWidthMeasurer measurer;
    const EditingBoundsCalculator calc(measurer);
    const TextRunStyle style;
    const CellCoordinate cell(3, 4);
    // Wrap width 92: nine characters a line.
    auto bounds = calc.computeVertical(cell, grid.layout, 19, nullptr, QStringLiteral("abc"), style, 0);
    EXPECT_EQ(bounds.rect, QRectF(400, 72, 100, 48)); // 4 + 20 + 4 > 24
    EXPECT_EQ(bounds.lastRow, 4);
    EXPECT_EQ(bounds.lastColumn, 4);
    // The empty line after a final line break counts.
    EXPECT_EQ(calc.computeVertical(cell, grid.layout, 19, nullptr, QStringLiteral("abc"), style, 0, 0.0).rect.height(), 24);
    EXPECT_EQ(calc.computeVertical(cell, grid.layout, 19, nullptr, QStringLiteral("abc\n"), style, 0, 0.0).rect.height(), 48);
    // One line of 20 plus the 30 is at least 50, over the 48 of two rows, so a third is taken.
    const auto lower = calc.computeVertical(cell, grid.layout, 19, nullptr, QStringLiteral("abc"), style, 0, 30.0);
    EXPECT_EQ(lower.rect.height(), 72);
    // Fifty characters wrap to six lines, 120 high, but row 19 is the last one allowed.
    EXPECT_EQ(calc.computeVertical(CellCoordinate(19, 4), grid.layout, 19, nullptr, QString(50, u'x'), style, 0).lastRow, 19);
    grid.data.mergeCells(CellRange(4, 4, 5, 4));
    EXPECT_EQ(calc.computeVertical(cell, grid.layout, 19, &grid.data.mergedCells(), QString(50, u'x'), style, 0).lastRow, 3);
    // Empty text is not sized like a line of text: 20 + 8 would exceed 24 and take a second row.
    EXPECT_EQ(calc.computeVertical(cell, grid.layout, 19, nullptr, QString(), style, 0).rect, QRectF(400, 72, 100, 24));
}
