/*
 * Checks how sizes of rows and columns become positions, and how positions are turned back into
 * indices. SpanList covers one axis; LayoutSolver combines one list for rows with one for columns
 * and asks a merged-cell registry for regions. Sizes are chosen so that the expected sums are
 * exact and can be compared directly.
 */
#include "core/utils/app_error.h"
#include "worksheet/core/data/merged_cell_registry.h"
#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet/core/geometry/span_list.h"

#include <gtest/gtest.h>

using namespace worksheet;

namespace {

SpanList uniform(int count, double size, const QHash<int, double> &custom = {}) { return SpanList(count, custom, size); }

} // namespace

TEST(SpanListTest, EmptyList)
{
    const SpanList spans = uniform(0, 24);
    EXPECT_EQ(spans.totalSize(), 0);
    EXPECT_EQ(spans.indexAtPosition(0), -1);
    EXPECT_EQ(spans.indexAtPosition(5), -1);
    // A last index before the first stands for an empty range, so a loop from first to last does
    // not run.
    EXPECT_EQ(spans.getRange(0, 100), (SpanRange{0, -1}));
    EXPECT_EQ(spans.positionAt(0), 0);
}

TEST(SpanListTest, PositionsAndIndexLookups)
{
    // A span owns its start but not its end: 23.9 is still in span 0 and 24 is in span 1. The
    // total, 72, is outside and gives -1.
    const SpanList spans = uniform(3, 24);
    struct Case {
        double position;
        int index;
    } cases[] = {{0, 0}, {23.9, 0}, {24, 1}, {71.99, 2}, {72, -1}, {-0.5, -1}, {1e9, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(spans.indexAtPosition(c.position), c.index) << c.position;
    EXPECT_EQ(spans.positionAt(3), spans.totalSize());
    EXPECT_EQ(spans.positionAt(2), 48);
}

TEST(SpanListTest, ZeroSizedSpansAreSkipped)
{
    // Spans 1 and 2 both start at 10, and the lookup must choose 2, since nothing can lie inside a
    // span of size zero.
    const SpanList spans(3, {{1, 0.0}}, 10);
    EXPECT_EQ(spans.indexAtPosition(10), 2);
    EXPECT_EQ(spans.indexAtPosition(9.99), 0);
    const SpanList trailing(4, {{2, 0.0}, {3, 0.0}}, 10);
    EXPECT_EQ(trailing.indexAtPosition(19.5), 1);
    EXPECT_EQ(trailing.indexAtPosition(20), -1);
}

TEST(SpanListTest, OutOfRangeIndicesFailAndChangeNothing)
{
    SpanList spans = uniform(3, 24);
    // Index 3 is missing from this list because positionAt also accepts the count, which gives the
    // end of the last span. For sizeAt and setSize below, 3 is already out of range.
    for (int bad : {-1, 4}) {
        try {
            spans.positionAt(bad);
            ADD_FAILURE() << bad;
        } catch (const AppError &e) {
            EXPECT_EQ(e.argumentName(), QStringLiteral("index"));
        }
    }
    EXPECT_THROW(spans.sizeAt(3), AppError);
    EXPECT_THROW(spans.setSize(3, 5), AppError);
    EXPECT_THROW(spans.setSize(-1, 5), AppError);
    EXPECT_EQ(spans.totalSize(), 72);
}

TEST(SpanListTest, RangesOverIntervals)
{
    const SpanList spans = uniform(10, 24);
    // The end is exclusive: 48 is where span 2 starts, so the range stops at 1.
    EXPECT_EQ(spans.getRange(0, 48), (SpanRange{0, 1}));
    EXPECT_EQ(spans.getRange(30, 30), (SpanRange{1, 1}));
    // An interval wholly past the end answers with the full list.
    EXPECT_EQ(spans.getRange(5000, 6000), (SpanRange{0, 9}));
    EXPECT_EQ(spans.getRange(-50, 10), (SpanRange{0, 0}));
    EXPECT_EQ(spans.getRange(0, 0), (SpanRange{0, 9}));
}

TEST(SpanListTest, CustomSizesInsideTheCountOnly)
{
    // Sizes for -1 and 4 lie outside the four spans and are ignored, leaving 10 + 30 + 10 + 5 =
    // 55.
    const SpanList spans(4, {{-1, 50.0}, {4, 50.0}, {1, 30.0}, {3, 5.0}}, 10);
    EXPECT_EQ(spans.sizeAt(1), 30);
    EXPECT_EQ(spans.sizeAt(3), 5);
    EXPECT_EQ(spans.totalSize(), 55);
    EXPECT_EQ(spans.positionAt(2), 40);
}

TEST(SpanListTest, SetSizeMovesEveryLaterPosition)
{
    SpanList spans = uniform(100, 20);
    std::vector<double> before;
    for (int i = 0; i <= 100; ++i)
        before.push_back(spans.positionAt(i));
    // Span 37 grows from 20 to 65. Its own start stays at 740, and positions from 38 on move by
    // 45.
    spans.setSize(37, 65);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(spans.positionAt(i), before[size_t(i)] + (i > 37 ? 45 : 0)) << i;
    EXPECT_EQ(spans.totalSize(), 2045);
    EXPECT_EQ(spans.indexAtPosition(37 * 20 + 60), 37);
    EXPECT_EQ(spans.indexAtPosition(37 * 20 + 65), 38);
}

TEST(LayoutSolverTest, CellBoundsFollowMergedRegions)
{
    MergedCellRegistry merged;
    merged.merge(CellRange(1, 1, 2, 3));
    LayoutSolver layout(SpanList(10, {{2, 30.0}}, 24), SpanList(10, {}, 100), &merged);
    EXPECT_EQ(layout.getCellBounds(CellCoordinate(0, 0)), QRectF(0, 0, 100, 24));
    // The region starts after one row and one column. Its height is 24 + 30 = 54 and its width 3 *
    // 100 = 300, and every covered cell reports this same rectangle.
    const QRectF region(100, 24, 300, 54);
    for (CellCoordinate cell : CellRange(1, 1, 2, 3).cells())
        EXPECT_EQ(layout.getCellBounds(cell), region) << cell.toString().toStdString();
    // Range bounds do not grow to take in a merged region: the width stays 200 although the region
    // touched reaches column 3.
    EXPECT_EQ(layout.getRangeBounds(CellRange(0, 0, 2, 1)), QRectF(0, 0, 200, 78));
    EXPECT_EQ(layout.getRowEnd(2), 78);
    EXPECT_EQ(layout.getColumnEnd(9), 1000);
    EXPECT_EQ(layout.getRowAt(77.5), 2);
    EXPECT_EQ(layout.getColumnAt(1000), -1);
    EXPECT_EQ(layout.totalHeight(), 246);
    // Merges made later are seen at once; another registry can take its place.
    merged.merge(CellRange(5, 5, 5, 6));
    EXPECT_EQ(layout.getCellBounds(CellCoordinate(5, 6)).width(), 200);
    MergedCellRegistry other;
    layout.setMergedCells(&other);
    EXPECT_EQ(layout.getCellBounds(CellCoordinate(5, 6)).width(), 100);
}

TEST(LayoutSolverTest, VisibleRangesAreRememberedUntilASizeChanges)
{
    // Without a registry the solver still answers size questions. The arguments are a start and a
    // length: 30 to 78 touches rows 1 to 3, as row 3 starts at 72.
    LayoutSolver layout(SpanList(100, {}, 24), SpanList(20, {}, 100), nullptr);
    EXPECT_EQ(layout.getVisibleRows(30, 48), (SpanRange{1, 3}));
    EXPECT_EQ(layout.getVisibleRows(30, 48), (SpanRange{1, 3}));
    layout.setRowHeight(0, 100);
    // Row 0 now covers 0 to 100 and holds the whole interval. A remembered answer would still say
    // rows 1 to 3, so a size change must discard it.
    EXPECT_EQ(layout.getVisibleRows(30, 48), (SpanRange{0, 0}));
    EXPECT_EQ(layout.getVisibleColumns(0, 250), (SpanRange{0, 2}));
    layout.setColumnWidth(0, 300);
    EXPECT_EQ(layout.getVisibleColumns(0, 250), (SpanRange{0, 0}));
    EXPECT_EQ(layout.totalWidth(), 2200);
}
