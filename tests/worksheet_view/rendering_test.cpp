/*
 * Renders grids into images and checks them by probing single pixels, searching small rectangles
 * for ink or a colour, or comparing whole frames. Probe positions are worked out by hand: at zoom
 * 1 a content point lies on screen 50 pixels further right and 24 further down, past the headers.
 * Many tests paint the same state twice, once through a shortcut such as a cached tile, a kept
 * picture or a shared text layout and once without it, and require equal images. Counters of
 * recorded, deferred or reused pieces then prove that the shortcut was taken. Several caches
 * outlive a grid, so the tests that depend on their contents clear them first.
 */
#include "grid_fixture.h"

#include "worksheet_view/rendering/border_painter.h"
#include "worksheet_view/rendering/cell_content_painter.h"
#include "worksheet_view/rendering/header_renderer.h"
#include "worksheet_view/rendering/tile_raster_pool.h"
#include "worksheet_view/view/kept_scroll_bar.h"

#include <gtest/gtest.h>

#include <functional>

namespace worksheet {
namespace {

using test::GridFixture;
using test::hasColor;
using test::hasInk;
using test::near;
using test::pixel;

constexpr QRgb kGridline = 0xFFD4D4D4;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Buckets are chosen by lower bounds that belong to them: 0.24 is still tenth, while 0.25 is
// already quarter. NaN compares false with every bound and is expected in the last bucket.
TEST(ZoomBucketTest, ThresholdsBelongToTheUpperBucket)
{
    const std::pair<double, ZoomBucket> cases[] = {
        {0.1, ZoomBucket::tenth},   {0.24, ZoomBucket::tenth}, {0.25, ZoomBucket::quarter}, {0.39, ZoomBucket::quarter},
        {0.4, ZoomBucket::forty},   {0.5, ZoomBucket::half},   {0.99, ZoomBucket::half},    {1.0, ZoomBucket::full},
        {1.9, ZoomBucket::full},    {2.0, ZoomBucket::twoX},   {3.0, ZoomBucket::quadruple}, {std::nan(""), ZoomBucket::quadruple},
    };
    for (const auto &[zoom, bucket] : cases)
        EXPECT_EQ(zoomBucketFor(zoom), bucket) << zoom;
    // Text and lines switch on one bucket apart, so between 0.25 and 0.4 a frame has text but no
    // gridlines.
    EXPECT_FALSE(zoomBucketDrawsText(ZoomBucket::tenth));
    EXPECT_TRUE(zoomBucketDrawsText(ZoomBucket::quarter));
    EXPECT_FALSE(zoomBucketDrawsLines(ZoomBucket::quarter));
    EXPECT_TRUE(zoomBucketDrawsLines(ZoomBucket::forty));
    EXPECT_EQ(zoomBucketBorderScale(ZoomBucket::forty), 2);
    EXPECT_EQ(zoomBucketBorderScale(ZoomBucket::quadruple), 0.25);
}

TEST(TileCacheTest, EvictsLeastRecentlyUsedAndReleasesAfterCleanupOnce)
{
    TileCache cache(3);
    // The tile does not know its key's bucket; the key is built where the tile is put into the
    // cache.
    auto make = [](int col) {
        auto tile = std::make_shared<Tile>();
        tile->coordinate = TileCoordinate{0, col};
        tile->picture = std::make_unique<QPicture>();
        return tile;
    };
    std::vector<TilePtr> tiles;
    for (int i = 0; i < 3; ++i) {
        // The test holds its own reference to each tile, so it can still look at one that the
        // cache has evicted.
        tiles.push_back(make(i));
        cache.put(TileKey{TileCoordinate{0, i}, ZoomBucket::full}, tiles.back());
    }
    // After this read the order of use is 1, 2, 0, so putting a fourth tile into a cache of three
    // must drop tile 1.
    ASSERT_TRUE(cache.touch(TileKey{TileCoordinate{0, 0}, ZoomBucket::full}));
    tiles.push_back(make(3));
    cache.put(TileKey{TileCoordinate{0, 3}, ZoomBucket::full}, tiles.back());
    // Tile 1 was used longest ago; tile 0 was refreshed by the read.
    EXPECT_FALSE(cache.peek(TileKey{TileCoordinate{0, 1}, ZoomBucket::full}));
    EXPECT_TRUE(cache.peek(TileKey{TileCoordinate{0, 0}, ZoomBucket::full}));
    EXPECT_FALSE(tiles[1]->isDisposed) << "released only by the cleanup after the paint";
    // Eviction and release are two steps: a picture evicted during a paint may still be needed by
    // that paint. The cleanup frees the picture even though the test still holds the tile.
    cache.cleanup();
    EXPECT_TRUE(tiles[1]->isDisposed);
    EXPECT_FALSE(tiles[1]->picture);
    cache.clear();
    // Clearing an empty cache must do no harm and must not release a tile a second time.
    cache.clear();
    for (const TilePtr &tile : tiles)
        EXPECT_TRUE(tile->isDisposed);
}

// The constructor's number is a floor: asking for 40 leaves 100, asking for 900 raises the
// capacity to 900.
TEST(TileCacheTest, CapacityNeverFallsBelowTheConfiguredFloor)
{
    TileCache cache(100);
    cache.ensureCapacity(40);
    EXPECT_EQ(cache.capacity(), 100);
    cache.ensureCapacity(900);
    EXPECT_EQ(cache.capacity(), 900);
}

// A tile covers 256 × 256 content pixels: 256 / 24 reaches into row 10 and 256 / 100 into column
// 2. The grid is only 800 wide and 480 high, so tile column 5 and tile row 5, both starting at
// 1280, are clamped to the last column and row instead of giving an empty range.
TEST(TileManagerTest, CellRangesOfTilesInsideAndBeyondTheGrid)
{
    GridFixture f(20, 8);
    TileManager &tiles = *f.view->tileManager();
    // Rows are 24 high, columns 100 wide: tile (0, 0) covers rows 0–10, columns 0–2.
    EXPECT_EQ(tiles.getCellRangeForTile(TileCoordinate{0, 0}), CellRange(0, 0, 10, 2));
    EXPECT_EQ(tiles.getCellRangeForTile(TileCoordinate{0, 5}), CellRange(0, 7, 10, 7)) << "right of the last column";
    EXPECT_EQ(tiles.getCellRangeForTile(TileCoordinate{5, 5}), CellRange(19, 7, 19, 7)) << "beyond both";
}

TEST(TileManagerTest, InvalidatingOneCellRecordsOnlyItsTilesAgain)
{
    GridFixture f(100, 30);
    f.render();
    TileManager &tiles = *f.view->tileManager();
    EXPECT_GT(tiles.lastRecordedCount(), 0);
    f.render();
    EXPECT_EQ(tiles.lastRecordedCount(), 0) << "cached pictures are replayed";
    // B3 covers content x 100..200 and y 48..72, wholly inside tile (0, 0), so exactly one tile
    // has to be recorded.
    f.data->setCellAt(CellCoordinate(2, 1), Cell{CellValue::number(5), {}, {}, {}});
    f.render();
    EXPECT_EQ(tiles.lastRecordedCount(), 1);
}

// A frame records only the tiles it shows; the ring around them follows
// between frames, so a scroll by one tile then finds its tiles recorded.
TEST(TileManagerTest, TheRingAroundTheViewportIsRecordedBetweenFrames)
{
    GridFixture f(100, 30);
    TileManager &tiles = *f.view->tileManager();
    f.settle();
    // Paints without turning the event loop, so tiles are prefetched only where the test asks for
    // it. The image is a mere target; only the counters are read.
    auto paintOnce = [&] {
        QImage image(f.view->size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        f.view->paintGrid(painter, QSizeF(f.view->size()));
    };
    paintOnce();
    const int shown = tiles.lastRecordedCount();
    EXPECT_GT(shown, 0);
    ASSERT_TRUE(tiles.hasPendingPrefetch());
    int turns = 0;
    // The smallest budget cuts the work into small turns. The call returns true while tiles are
    // still waiting, so the loop ends once the ring is complete.
    while (tiles.prefetch(1))
        ++turns;
    EXPECT_GT(turns, 0);
    EXPECT_FALSE(tiles.hasPendingPrefetch());
    paintOnce();
    EXPECT_EQ(tiles.lastRecordedCount(), 0);
    // Exactly one tile width, so the viewport moves onto the column of tiles that the ring had
    // prepared.
    f.controller.horizontalScrollController()->jumpTo(256);
    paintOnce();
    EXPECT_EQ(tiles.lastRecordedCount(), 0) << "the next column of tiles was recorded between frames";
}

// A frame with a recording budget draws the old raster of changed tiles
// once the budget is spent and leaves them to refresh(); after it the
// frame is the one a full recording gives. A tile invalidated as a whole
// (layout, panes) is never drawn from its old raster.
TEST(TileManagerTest, ABudgetedFrameLeavesChangedTilesToRefreshAndEndsComplete)
{
    GridFixture f(100, 30);
    f.render();
    TileManager &tiles = *f.view->tileManager();
    // The view's 460 × 300 less the headers. It crosses one tile boundary in each direction, which
    // gives the 2 × 2 tiles asserted below.
    const QRectF viewport(0, 0, 410, 276);
    const int shownCount = int(tiles.getTileCoordinatesForViewport(viewport).size());
    ASSERT_EQ(shownCount, 4);
    // Rows 0–19 and columns 0–7 reach into all four shown tiles, so each of them is changed. A
    // different k gives different numbers, and the batch hands all of them over as one update.
    auto changeEveryCell = [&](int k) {
        f.data->batchUpdate([&](WorksheetDataBatch &batch) {
            for (int row = 0; row < 20; ++row)
                for (int column = 0; column < 8; ++column)
                    batch.setCell(CellCoordinate(row, column), CellValue::number(row * 10 + column + k));
        });
        f.settle();
    };
    changeEveryCell(1);
    // This frame leaves a complete raster in every shown tile; without one, a changed tile would
    // have nothing old to be drawn from.
    const QImage before = f.render();

    changeEveryCell(2);
    QList<TilePtr> shown = tiles.getTilesForViewport(viewport, ZoomBucket::full, 1.0, 1);
    EXPECT_EQ(tiles.lastRecordedCount(), 1) << "the first tile is always recorded";
    EXPECT_EQ(tiles.lastDeferredCount(), shownCount - 1);
    EXPECT_TRUE(tiles.hasPendingRefresh());
    // A deferred tile is returned with its old raster but stays marked invalid, so the invalid
    // ones must match the deferred count.
    int stale = 0;
    for (const TilePtr &tile : shown)
        stale += tile->isValid ? 0 : 1;
    EXPECT_EQ(stale, tiles.lastDeferredCount()) << "drawn from their old raster, still marked for recording";
    shown.clear();
    // refresh() returns true only while more tiles wait. With three deferred tiles it records one
    // in each of three calls, and the last call returns false, hence two counted turns, shownCount
    // − 2.
    int turns = 0;
    while (tiles.refresh(1))
        ++turns;
    EXPECT_EQ(turns, shownCount - 2) << "one tile per turn at a budget of 1 ns";
    tiles.getTilesForViewport(viewport, ZoomBucket::full, 1.0, 1);
    EXPECT_EQ(tiles.lastRecordedCount(), 0);
    EXPECT_EQ(tiles.lastDeferredCount(), 0);
    // It must differ from the frame before the change; otherwise old rasters shown as current
    // would go unnoticed.
    const QImage refreshed = f.render();
    EXPECT_FALSE(refreshed == before);
    // Throws away every raster, so the frame on the next line is recorded in full and serves as
    // the reference.
    tiles.invalidateAll();
    EXPECT_TRUE(f.render() == refreshed) << "the refreshed frame is the fully recorded one";

    tiles.invalidateAll();
    // The same 1 ns budget as before, yet nothing may be deferred: after a whole invalidation the
    // old rasters can have the wrong layout, so completeness goes before the budget.
    tiles.getTilesForViewport(viewport, ZoomBucket::full, 1.0, 1);
    EXPECT_EQ(tiles.lastDeferredCount(), 0) << "a whole invalidation records every shown tile";
    EXPECT_EQ(tiles.lastRecordedCount(), shownCount);
}

// A closed grid's rasters serve the next grid's first frame, which is the
// frame painted into fresh memory.
TEST(TileManagerTest, AClosedGridsRastersServeTheNextGridUnchanged)
{
    // The pool is shared by all grids of the process. Emptied here, it can hold only what this
    // test's first grid gives back.
    TileRasterPool::clear();
    // Puts one number into each of the first twenty rows, moving a column to the right each time,
    // and tints every third row, so that reused memory holds both colours and text.
    auto fill = [](GridFixture &f) {
        CellStyle tinted;
        tinted.backgroundColor = 0xFFFFE0E0;
        for (int row = 0; row < 20; ++row)
            f.data->setCellAt(CellCoordinate(row, row % 8), Cell{CellValue::number(row * 1.5), row % 3 ? std::nullopt : std::optional(tinted), {}, {}});
    };
    auto first = std::make_unique<GridFixture>(100, 30);
    fill(*first);
    first->render();
    // Destroying the grid is what hands its rasters to the pool, so the size is read only after
    // this.
    first.reset();
    const qint64 kept = TileRasterPool::keptBytes();
    ASSERT_GT(kept, 0) << "the closed grid's rasters are kept";

    GridFixture second(60, 12);
    fill(second);
    // One text the first grid did not have: pixels left over from its rasters would differ from
    // what belongs here.
    second.data->setCellAt(CellCoordinate(3, 2), Cell{CellValue::text(QStringLiteral("другая таблица")), {}, {}, {}});
    const QImage pooled = second.render();
    EXPECT_LT(TileRasterPool::keptBytes(), kept) << "the next grid took them";
    // To get fresh memory the pool is emptied, the grid gives up its own rasters, and the pool is
    // emptied again of anything that came back through dispose(). Without the second clear the
    // last frame could be drawn into pooled memory again.
    TileRasterPool::clear();
    second.view->tileManager()->invalidateAll();
    second.view->tileManager()->dispose();
    TileRasterPool::clear();
    EXPECT_TRUE(second.render() == pooled) << "drawn into fresh memory, the frame is the same";
}

// 1.1 and 1.9 share the bucket that runs from 1.0 up to 2.0, and 2.0 starts the next one. Pictures
// are recorded for a bucket, so only the crossing forces the visible tiles to be recorded anew.
TEST(TileManagerTest, ZoomingInsideABucketReusesPicturesAndCrossingOneRecords)
{
    GridFixture f(100, 30);
    f.controller.setZoom(1.1);
    f.render();
    f.controller.setZoom(1.9);
    f.render();
    const int sameBucket = f.view->tileManager()->lastRecordedCount();
    f.controller.setZoom(2.0);
    f.render();
    EXPECT_GT(f.view->tileManager()->lastRecordedCount(), 0);
    EXPECT_LE(sameBucket, f.view->tileManager()->lastRecordedCount());
}

// At zoom 0.1 the view takes in about 7000 content pixels of height and the grid's whole width of
// 6200, which is hundreds of tiles. A cache held at 100 would evict tiles of the frame being
// painted and record them again, so the capacity has to grow with the frame.
TEST(TileManagerTest, FarZoomOutNeverRecordsATileTwiceInOneFrame)
{
    GridFixture f(305, 62, WorksheetOptions(), QSize(1280, 720));
    for (double zoom : {1.0, 0.5, 0.25, 0.1}) {
        f.controller.setZoom(zoom);
        f.render();
        EXPECT_FALSE(f.view->tileManager()->lastRecordedTwice()) << zoom;
        // A second frame at the same zoom finds every tile only if none was evicted while the
        // first was painted.
        f.render();
        EXPECT_EQ(f.view->tileManager()->lastRecordedCount(), 0) << "all tiles of the frame stay cached at " << zoom;
    }
    EXPECT_GT(f.view->tileManager()->cache().capacity(), 100);
}

TEST(TilePaintingTest, GridlinesSkipTheLeftAndTopEdgeAndMergedRegions)
{
    GridFixture f(20, 8);
    // The merged region covers content x 100..300 and y 48..96. The column boundary at 200 and the
    // row boundary at 72 run through it and must vanish there.
    f.data->mergeCells(CellRange(2, 1, 3, 2));
    const QImage image = f.render();
    // Header band 50 × 24; column boundaries at content x = 100, 200;
    // row boundaries at content y = 24, 48, 72, 96.
    EXPECT_TRUE(near(pixel(image, 150, 30), kGridline)) << "boundary between columns 0 and 1";
    EXPECT_TRUE(near(pixel(image, 100, 30), kWhite)) << "inside column 0";
    EXPECT_TRUE(near(pixel(image, 120, 48), kGridline)) << "boundary between rows 0 and 1";
    // No line inside the merged region rows 2–3 × columns 1–2.
    EXPECT_TRUE(near(pixel(image, 250, 24 + 60), kWhite));
    // Screen (200, 96) is content (150, 72), on the boundary between rows 2 and 3, inside the
    // merged region.
    EXPECT_TRUE(near(pixel(image, 200, 24 + 72), kWhite));
    // The same column boundary as two lines above, but at content y 36 in row 1, outside the
    // merged region, so the line is drawn.
    EXPECT_TRUE(near(pixel(image, 250, 24 + 36), kGridline)) << "its outline remains";
}

TEST(TilePaintingTest, BackgroundsEverywhereTextFromAQuarterLinesFromForty)
{
    // The zooms fall into the buckets tenth, quarter and forty, one on each side of the two
    // switching points.
    for (const auto &[zoom, text, lines] : {std::tuple{0.2, false, false}, std::tuple{0.3, true, false}, std::tuple{0.45, true, true}}) {
        GridFixture f(20, 8);
        CellStyle style;
        style.backgroundColor = 0xFFFF0000;
        f.data->setStyle(CellCoordinate(0, 0), style);
        f.data->setCellAt(CellCoordinate(1, 0), Cell{CellValue::text(QStringLiteral("WWWWWWWW")), {}, {}, {}});
        f.controller.setZoom(zoom);
        const QImage image = f.render();
        // The header band shrinks with the zoom, so the probes are offset by scaled header sizes
        // rather than by 50 and 24.
        const double hx = 50 * zoom;
        const double hy = 24 * zoom;
        EXPECT_TRUE(near(pixel(image, int(hx + 10 * zoom), int(hy + 12 * zoom)), 0xFFFF0000, 40)) << zoom;
        // The inside of A2, drawn in by a pixel or more on each side, so that a gridline at the
        // cell's edge is not taken for text.
        const QRect textArea(int(hx + 4 * zoom) + 1, int(hy + 24 * zoom) + 1, int(90 * zoom) - 2, int(24 * zoom) - 2);
        EXPECT_EQ(hasInk(f.render(), textArea), text) << zoom;
        // Three pixels wide, because at a fractional zoom the line after column A can land on
        // either side of the computed place. At 0.45 the boundary is at 22.5 + 45 = 67.5 and the
        // probe covers x 66..68.
        const QRect lineProbe(int(hx + 100 * zoom) - 1, int(hy + 60 * zoom), 3, 1);
        EXPECT_EQ(hasColor(image, lineProbe, kGridline, 30), lines) << zoom;
    }
}

// The number has fifteen digits and is too wide for a 100-pixel column. Unlike a text it may not
// run on into the next cell, because digits cut off there could be read as another number.
TEST(TilePaintingTest, ErrorValuesAreRedAndWideNumbersShowHashes)
{
    GridFixture f(20, 8);
    f.data->setCellAt(CellCoordinate(0, 0), Cell{CellValue::error(QStringLiteral("#DIV/0!")), {}, {}, {}});
    f.data->setCellAt(CellCoordinate(1, 1), Cell{CellValue::number(123456789012345.0), {}, {}, {}});
    const QImage image = f.render();
    EXPECT_TRUE(hasColor(image, QRect(54, 28, 80, 16), 0xFFCC0000, 60));
    // "######" is drawn instead of the digits; the neighbour stays empty.
    EXPECT_TRUE(hasInk(image, QRect(154, 52, 90, 16)));
    // C2, the cell to the right, is empty and would show any spill.
    EXPECT_FALSE(hasInk(image, QRect(254, 52, 90, 16)));
}

TEST(TilePaintingTest, LongTextSpillsIntoEmptyNeighbours)
{
    GridFixture f(20, 8);
    f.data->setCellAt(CellCoordinate(0, 0), Cell{CellValue::text(QString(40, u'W')), {}, {}, {}});
    const QImage image = f.render();
    // B1 lies at screen x 150..250; ink there can come only from A1's text.
    EXPECT_TRUE(hasInk(image, QRect(160, 28, 80, 16)));
    f.data->setCellAt(CellCoordinate(0, 1), Cell{CellValue::text(QStringLiteral(".")), {}, {}, {}});
    const QImage blocked = f.render();
    // The probe starts 20 pixels into B1, past the full stop that now stands at its left edge.
    EXPECT_FALSE(hasInk(blocked, QRect(170, 28, 70, 16))) << "a filled neighbour stops the spill";
}

// Tiles are 256 pixels wide and columns 100: text spilling out of one
// column crosses into the next tiles, which must draw it from a cell they do
// not hold, and stop it at the first filled cell on the way.
TEST(TilePaintingTest, SpillReachesLaterTilesAndStopsAtTheFirstFilledCell)
{
    const QString wide(70, u'W');
    const struct {
        const char *name;
        int column;
        CellTextAlignment alignment;
        std::optional<int> blocker;
        int probeColumn;
        bool ink;
    } cases[] = {
        {"rightwards into the second tile", 0, CellTextAlignment::left, std::nullopt, 4, true},
        {"rightwards, stopped inside the second tile", 0, CellTextAlignment::left, 3, 4, false},
        {"rightwards up to the stop", 0, CellTextAlignment::left, 3, 2, true},
        {"leftwards into the first tiles", 7, CellTextAlignment::right, std::nullopt, 3, true},
        {"leftwards, stopped beside the text", 7, CellTextAlignment::right, 6, 3, false},
        {"leftwards, stopped in the second tile", 7, CellTextAlignment::right, 4, 3, false},
    };
    // The view is 900 wide, so all eight columns, 50 + 800 pixels, are visible without scrolling,
    // and with them the tile boundaries at content x 256, 512 and 768.
    for (const auto &c : cases) {
        GridFixture f(20, 8, WorksheetOptions(), QSize(900, 120));
        CellStyle style;
        style.textAlignment = c.alignment;
        f.data->setCellAt(CellCoordinate(1, c.column), Cell{CellValue::text(wide), style, {}, {}});
        // A single full stop is enough to make the cell filled, and it leaves the probe area of
        // other columns untouched.
        if (c.blocker)
            f.data->setCellAt(CellCoordinate(1, *c.blocker), Cell{CellValue::text(QStringLiteral(".")), {}, {}, {}});
        const QImage image = f.render();
        // Content column k spans screen x 50 + 100 k; row 1 spans y 48..72.
        EXPECT_EQ(hasInk(image, QRect(50 + 100 * c.probeColumn + 20, 52, 60, 16)), c.ink) << c.name;
    }
}

// Both cells describe the same line, the upper one as its bottom edge in green and the lower one
// as its top edge in blue. The lower cell's blue must win whichever of them is being painted.
TEST(BorderPaintingTest, SharedEdgeIsDrawnInTheLowerCellsColourByBoth)
{
    GridFixture f(20, 8);
    auto side = [](Argb color, double width, BorderLineStyle line) {
        BorderStyle s;
        s.color = color;
        s.width = width;
        s.lineStyle = line;
        return s;
    };
    CellStyle upper;
    upper.borders = CellBorders{};
    upper.borders->bottom = side(0xFF00FF00, 1, BorderLineStyle::solid);
    CellStyle lower;
    lower.borders = CellBorders{};
    lower.borders->top = side(0xFF0000FF, 1, BorderLineStyle::solid);
    f.data->setStyle(CellCoordinate(0, 0), upper);
    f.data->setStyle(CellCoordinate(1, 0), lower);
    const QImage image = f.render();
    // The edge at content y 24 is the pixel row 24 + 24 (header) on screen.
    EXPECT_TRUE(near(pixel(image, 100, 48), 0xFF0000FF, 30));
    // Five pixel rows around the edge are searched, so a green line drawn beside the blue one
    // would be found too.
    EXPECT_FALSE(hasColor(image, QRect(60, 46, 80, 5), 0xFF00FF00, 30));
}

TEST(BorderPaintingTest, ThickLinesCoverThinOnesAtCrossings)
{
    GridFixture f(20, 8);
    CellStyle style;
    BorderStyle thin;
    thin.width = 1;
    thin.lineStyle = BorderLineStyle::solid;
    thin.color = 0xFFFF0000;
    BorderStyle thick = thin;
    thick.width = 3;
    thick.color = 0xFF0000FF;
    // The four values stand for top, right, bottom and left, so this cell gets a thick right edge
    // and thin lines elsewhere.
    style.borders = CellBorders{thin, thick, thin, thin};
    f.data->setStyle(CellCoordinate(1, 1), style);
    CellStyle crossing;
    // A thin top edge and a thick left edge that meet in the top-left corner of (5, 1).
    crossing.borders = CellBorders{thin, BorderStyle{}, BorderStyle{}, thick};
    f.data->setStyle(CellCoordinate(5, 1), crossing);
    const QImage image = f.render();
    // The 3-pixel left edge of (5, 1) is drawn in pass 1 over the 1-pixel
    // top edge where they cross at screen (150, 144).
    EXPECT_TRUE(near(pixel(image, 150, 24 + 120), 0xFF0000FF, 40));
    // The same top edge 20 pixels further right, away from the crossing: the thin line is there
    // and was covered only where the lines meet.
    EXPECT_TRUE(near(pixel(image, 170, 24 + 120), 0xFFFF0000, 40));
    EXPECT_TRUE(near(pixel(image, 250, 24 + 36), 0xFF0000FF, 40)) << "the right edge, 3 px";
    EXPECT_TRUE(near(pixel(image, 200, 24 + 48), 0xFFFF0000, 40)) << "the bottom edge, 1 px";
    // The right edge of B2 lies at screen x 250 and is 3 wide, covering 249 to 251. Blue at 251
    // and white at 252 fix both its width and its centring.
    EXPECT_TRUE(near(pixel(image, 251, 24 + 36), 0xFF0000FF, 40));
    EXPECT_TRUE(near(pixel(image, 252, 24 + 36), 0xFFFFFFFF, 40));
}

// The two lines are both 3 wide and meet the same neighbours, so the different results, 1 and 0,
// come from the line style alone.
TEST(BorderPainterTest, JunctionExtensionsFollowTheCrossingLines)
{
    BorderStyle dashed3;
    dashed3.width = 3;
    dashed3.lineStyle = BorderLineStyle::dashed;
    BorderStyle double3 = dashed3;
    double3.lineStyle = BorderLineStyle::double_;
    EXPECT_EQ(BorderPainter::extensionFromJunction(dashed3, BorderStyle{}, BorderLineStyle::solid, 1), 1);
    EXPECT_EQ(BorderPainter::extensionFromJunction(double3, BorderStyle{}, BorderLineStyle::solid, 1), 0) << "double is stronger";
}

// The letters count without a zero digit: A to Z take 26 indices and the two-letter names 676
// more, so ZZ is 26 + 676 − 1 = 701 and AAA follows at 702.
TEST(HeaderPaintingTest, LettersAndSelectedHeaders)
{
    const std::pair<int, const char *> letters[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &[index, text] : letters)
        EXPECT_EQ(HeaderRenderer::columnIndexToLetter(index), QString::fromLatin1(text));

    GridFixture f(20, 8);
    // Rows 3 to 5 of column B. The headers probed below are those that cross the range and, for
    // comparison, the column and the row just before it. The probes sit 3 pixels from a header's
    // edge, clear of its label.
    f.controller.selection()->selectRange(CellRange(3, 1, 5, 1));
    const QImage image = f.render();
    EXPECT_TRUE(near(pixel(image, 160, 3), 0xFFE0E0E0)) << "column B's header is selected";
    EXPECT_TRUE(near(pixel(image, 60, 3), 0xFFF5F5F5)) << "column A's is not";
    EXPECT_TRUE(near(pixel(image, 3, 24 + 3 * 24 + 3), 0xFFE0E0E0)) << "row header 4";
    EXPECT_TRUE(near(pixel(image, 3, 24 + 2 * 24 + 3), 0xFFF5F5F5)) << "row header 3";
}

TEST(SelectionPaintingTest, OneCellGetsTheFocusFrameOnlyARangeIsFilled)
{
    GridFixture f(20, 8);
    f.controller.selectCell(CellCoordinate(1, 1));
    QImage image = f.render();
    EXPECT_TRUE(near(pixel(image, 200, 24 + 36), kWhite)) << "no fill inside a single cell";
    // A box of 4 pixels around the cell's top-left corner at screen (150, 48), where the frame's
    // lines meet.
    EXPECT_TRUE(hasColor(image, QRect(148, 24 + 24, 4, 4), 0xFF0078D4, 30)) << "focus frame";
    f.controller.selection()->selectRange(CellRange(1, 1, 2, 2));
    image = f.render();
    EXPECT_FALSE(near(pixel(image, 250, 24 + 60), kWhite)) << "filled with the translucent selection colour";
    // The range ends at content (300, 72), which is screen (350, 96); the box reaches a few pixels
    // to each side of that point.
    EXPECT_TRUE(hasColor(image, QRect(345, 24 + 68, 9, 9), 0xFF0078D4, 20)) << "fill handle at the bottom-right corner";
}

TEST(FrozenPaneTest, FrozenRowsStayWhileTheContentScrolls)
{
    WorksheetOptions options;
    // Two rows and one column, as the separator positions below confirm: 2 × 24 = 48 and 1 × 100 =
    // 100.
    options.freezeConfig = FreezeConfig{2, 1};
    GridFixture f(200, 40, options);
    f.data->setCellAt(CellCoordinate(0, 1), Cell{CellValue::text(QStringLiteral("HEAD")), {}, {}, {}});
    f.data->setCellAt(CellCoordinate(10, 0), Cell{CellValue::text(QStringLiteral("SIDE")), {}, {}, {}});
    QImage image = f.render();
    // Separators (0xFF9E9E9E, 2 px) at the frozen height 48 and width 100.
    EXPECT_TRUE(hasColor(image, QRect(300, 24 + 47, 1, 3), 0xFF9E9E9E, 20));
    EXPECT_TRUE(hasColor(image, QRect(50 + 99, 200, 3, 1), 0xFF9E9E9E, 20));
    f.controller.verticalScrollController()->jumpTo(120);
    image = f.render();
    EXPECT_TRUE(hasInk(image, QRect(154, 28, 90, 16))) << "the frozen row is still at the top";
    // Row 10 starts at content y 240. Scrolled by 120 it is at 24 + 240 − 120 = 144 on screen, and
    // the probe begins 4 pixels into it.
    EXPECT_TRUE(hasInk(image, QRect(54, 24 + 10 * 24 - 120 + 4, 90, 16))) << "the side column scrolls vertically";
    // One column's width: B1's text moves under the frozen column A, and the empty C1 takes its
    // place in the probe.
    f.controller.horizontalScrollController()->jumpTo(100);
    image = f.render();
    EXPECT_FALSE(hasInk(image, QRect(154, 28, 90, 16))) << "the frozen rows follow horizontal scrolling";
}

WorksheetOptions frozenTwoRowsOneColumn()
{
    WorksheetOptions options;
    options.freezeConfig = FreezeConfig{2, 1};
    return options;
}

// Column titles in the first row and row titles down the frozen column;
// numbers beside them when asked.
void fillFrozenTitles(GridFixture &f, bool numbers)
{
    for (int column = 0; column < 40; ++column)
        f.data->setCellAt(CellCoordinate(0, column), Cell{CellValue::text(QStringLiteral("Графа %1").arg(column)), {}, {}, {}});
    for (int row = 2; row < 200; ++row) {
        f.data->setCellAt(CellCoordinate(row, 0), Cell{CellValue::text(QStringLiteral("Строка %1").arg(row)), {}, {}, {}});
        if (numbers)
            f.data->setCellAt(CellCoordinate(row, 1), Cell{CellValue::number(row), {}, {}, {}});
    }
}

// Frames that copy the frozen bands from kept pictures are the frames that
// paint them, through changes beside the panes (values, borders meeting
// their edges), in them, scrolling, a centred side text spreading out and a
// zoom off whole pixels; the pictures are reused where nothing they show
// changed.
TEST(FrozenPaneTest, KeptBandPicturesGiveTheFramePaintedDirectly)
{
    GridFixture f(200, 40, frozenTwoRowsOneColumn());
    fillFrozenTitles(f, true);
    FrozenLayer &layer = *f.view->frozenLayer();
    // The frame settles first, so changes have reached the view, and it always starts from a
    // transparent image of the same format, because the images are compared exactly. With keep
    // false the bands are painted directly, which gives the reference.
    auto frame = [&](bool keep) {
        f.settle();
        QImage image(f.view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        f.view->paintGrid(painter, QSizeF(f.view->size()), Worksheet::FrameOptions{false, keep});
        return image;
    };
    BorderStyle line;
    line.color = 0xFFFF0000;
    line.width = 3;
    line.lineStyle = BorderLineStyle::solid;
    CellStyle leftBorder;
    leftBorder.borders = CellBorders{};
    leftBorder.borders->left = line;
    CellStyle topBorder;
    topBorder.borders = CellBorders{};
    topBorder.borders->top = line;
    CellStyle centred;
    centred.textAlignment = CellTextAlignment::center;
    // Band cells whose edges the cells beside the panes share.
    BorderStyle thin = line;
    // Blue and 1 wide against the red 3-wide lines: when a cell beside the panes later sets its
    // own border on the same edge, the change is visible at the band's rim.
    thin.color = 0xFF0000FF;
    thin.width = 1;
    CellStyle rightEdge;
    rightEdge.borders = CellBorders{};
    rightEdge.borders->right = thin;
    CellStyle bottomEdge;
    bottomEdge.borders = CellBorders{};
    bottomEdge.borders->bottom = thin;
    f.data->setCellAt(CellCoordinate(5, 0), Cell{CellValue::text(QStringLiteral("Строка 5")), rightEdge, {}, {}});
    f.data->setCellAt(CellCoordinate(1, 2), Cell{CellValue::text(QStringLiteral("Графа")), bottomEdge, {}, {}});

    // The steps build on one another; no change is undone before the next one, so each expected
    // count holds only in this order.
    struct Step {
        const char *what;
        std::function<void()> change;
        int reused; // bands copied by the second frame after the change
    };
    // There are three bands: the corner, the frozen rows and the side columns. The count falls to
    // 2 once a centred side text is in view, as its band is then painted each time, and to 0 at
    // zoom 1.1, where a row of 24 becomes 26.4 pixels and pictures would not land on whole pixels.
    const Step steps[] = {
        {"first frames", [] {}, 3},
        {"a value beside the side band", [&] { f.data->setCellAt(CellCoordinate(5, 1), Cell{CellValue::number(-7), {}, {}, {}}); }, 3},
        {"a border meeting the side band",
         [&] { f.data->setCellAt(CellCoordinate(5, 1), Cell{CellValue::number(-7), leftBorder, {}, {}}); }, 3},
        {"a border meeting the frozen rows",
         [&] { f.data->setCellAt(CellCoordinate(2, 2), Cell{CellValue::number(3), topBorder, {}, {}}); }, 3},
        {"a side title", [&] { f.data->setCellAt(CellCoordinate(4, 0), Cell{CellValue::text(QStringLiteral("Иное")), {}, {}, {}}); }, 3},
        {"a column title",
         [&] { f.data->setCellAt(CellCoordinate(1, 3), Cell{CellValue::text(QStringLiteral("вторая")), {}, {}, {}}); }, 3},
        {"scrolled down", [&] { f.controller.verticalScrollController()->jumpTo(130); }, 3},
        {"scrolled right", [&] { f.controller.horizontalScrollController()->jumpTo(250); }, 3},
        {"a centred side text spreading over empty cells",
         [&] {
             // B10 has held a number since the grid was filled. It must be emptied first, or the
             // centred text would have no free cell to spread over.
             f.data->setCellAt(CellCoordinate(9, 1), Cell{});
             f.data->setCellAt(CellCoordinate(9, 0), Cell{CellValue::text(QStringLiteral("очень длинное название строки")), centred, {}, {}});
         },
         2},
        {"the centred text's neighbour filled", [&] { f.data->setCellAt(CellCoordinate(9, 1), Cell{CellValue::number(1), {}, {}, {}}); }, 2},
        {"zoom off whole pixels", [&] { f.controller.setZoom(1.1); }, 0},
        {"zoom at whole pixels", [&] { f.controller.setZoom(2.0); }, 3},
    };
    QImage previous;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Three frames follow each change: this one makes the pictures that are out of date, the
        // next paints directly for comparison, and the third copies what was kept. The reuse count
        // belongs to the third, so it is read right after it.
        const QImage kept = frame(true);
        EXPECT_TRUE(kept == frame(false)) << "the first frame after the change";
        const QImage again = frame(true);
        EXPECT_EQ(layer.lastReusedCount(), step.reused);
        EXPECT_TRUE(again == kept) << "the frame from kept pictures";
        // Guards the comparison itself: if a change left no trace in the frame, stale pictures
        // would pass as correct.
        if (!previous.isNull()) {
            EXPECT_FALSE(kept == previous) << "each step changes the frame";
        }
        previous = kept;
    }

    // A frame that spent its time on tiles copies the bands' stale pictures
    // after a change in the panes; the next frame paints them again.
    f.controller.setZoom(1.0);
    f.settle();
    f.controller.horizontalScrollController()->jumpTo(0);
    f.controller.verticalScrollController()->jumpTo(0);
    // Fills the kept pictures for zoom 1 and offset 0, so that the change on the next line makes
    // them stale.
    frame(true);
    f.data->setCellAt(CellCoordinate(4, 0), Cell{CellValue::text(QStringLiteral("Ещё иное")), {}, {}, {}});
    f.settle();
    {
        // The layer is painted on its own here, so the header offset that a whole frame would
        // apply is set by hand: 50 to the right and 24 down at zoom 1.
        QImage image(f.view->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.translate(50, 24);
        layer.setKeepPictures(true);
        // Only with this flag may a picture older than the data be copied; it lets a late frame
        // finish in time at the price of old content in the bands.
        layer.setAllowStale(true);
        layer.paint(LayerPaintContext{&painter, QSizeF(f.view->size()) - QSizeF(50, 24), QPointF(0, 0), 1.0});
        EXPECT_EQ(layer.lastStaleCount(), 2) << "the corner and the frozen rows; the side band with its centred text is never kept";
    }
    // An ordinary frame must not inherit the permission: nothing stale is left, and the changed
    // title appears.
    const QImage painted = frame(true);
    EXPECT_EQ(layer.lastStaleCount(), 0);
    EXPECT_TRUE(painted == frame(false)) << "the stale pictures were painted again";
}

// The paint event on an image target (a window's surface) keeps the band
// pictures; drawn where the widget sits inside its window, the frame is the
// one painted directly.
TEST(FrozenPaneTest, AWindowsFrameFromKeptBandPicturesMatchesTheDirectOne)
{
    GridFixture f(200, 40, frozenTwoRowsOneColumn());
    fillFrozenTitles(f, false);
    QWidget window;
    window.resize(560, 400);
    f.view->setParent(&window);
    f.view->move(30, 40);
    // Brought to the format of the window's image, since the images below are compared exactly.
    const QImage direct = f.render().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Leaves out the last 12 pixels on the right and at the bottom, which are not compared.
    const QRect cells(0, 0, f.view->width() - 12, f.view->height() - 12);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "pictures made" : "pictures copied");
        QImage shot(window.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::black);
        // The window passes the paint on to its child, so the view paints through its paint event
        // at an offset of (30, 40) and not at the image's origin.
        window.render(&shot);
        // The first pass finds no pictures and makes them; the second copies all three bands. Both
        // have to match the direct frame.
        EXPECT_EQ(f.view->frozenLayer()->lastReusedCount(), pass == 0 ? 0 : 3);
        EXPECT_TRUE(shot.copy(cells.translated(30, 40)) == direct.copy(cells));
    }
    // The grid fixture owns the view, while a QWidget deletes its children. The window goes first
    // at the end of the scope, so the view must leave it before then or it would be deleted twice.
    f.view->setParent(nullptr);
}

// Far down a long table the side columns show the rows in view, a merged
// side cell that began above the view included.
TEST(FrozenPaneTest, FarDownTheSideColumnsShowTheRowsInViewAndAMergeFromAbove)
{
    WorksheetOptions options;
    options.freezeConfig = FreezeConfig{2, 1};
    GridFixture f(5000, 8, options);
    CellStyle red;
    red.backgroundColor = 0xFFFF0000;
    // The colour is set on the first cell of the merged region, which lies five rows above the
    // first visible one.
    f.data->setStyle(CellCoordinate(4000, 0), red);
    f.data->mergeCells(CellRange(4000, 0, 4010, 0));
    f.data->setCellAt(CellCoordinate(4012, 0), Cell{CellValue::text(QStringLiteral("SIDE")), {}, {}, {}});
    // Row 4005 right under the frozen rows: screen y = 24 + top - offset.
    f.controller.verticalScrollController()->jumpTo(4005 * 24 - 48);
    const QImage image = f.render();
    // 30 pixels below the frozen rows is row 4006, inside the merge of 4000 to 4010. The next
    // probes are in row 4011, just past the merge, and in row 4012 with the text.
    EXPECT_TRUE(near(pixel(image, 100, 24 + 48 + 30), 0xFFFF0000)) << "the merged cell's part in view";
    EXPECT_TRUE(near(pixel(image, 100, 24 + 48 + 6 * 24 + 10), kWhite)) << "below the merged cell";
    EXPECT_TRUE(hasInk(image, QRect(54, 24 + 48 + 7 * 24 + 4, 90, 16))) << "a side cell below it";
    // The merged cell reaches above the view, so it has to be clipped at the frozen rows;
    // unclipped, its red would cover the corner.
    EXPECT_FALSE(hasColor(image, QRect(51, 25, 98, 46), 0xFFFF0000, 30)) << "the frozen corner is not painted over";
}

// Tiles leave out the wrapped texts the frozen panes draw over them; the
// frame must not change by it at any scroll or zoom, and texts that can
// leave their cell (a long unwrapped side title spilling right, a merge
// reaching beyond the panes) are still drawn into the tiles.
TEST(FrozenPaneTest, TilesLeaveOutWrappedTextsUnderThePanesAndTheFrameStaysTheSame)
{
    WorksheetOptions options;
    options.freezeConfig = FreezeConfig{2, 1};
    GridFixture f(60, 12, options, QSize(700, 400));
    CellStyle wrapped;
    wrapped.wrapText = true;
    wrapped.backgroundColor = 0xFFEEF2F8;
    // Sets the same text twice, as a plain value and as a bold run, so both the wrapped and the
    // rich-text paths are exercised.
    const auto title = [&](int row, int column, const QString &text) {
        f.data->setCellAt(CellCoordinate(row, column), Cell{CellValue::text(text), wrapped, {}, {}});
        f.data->setRichText(CellCoordinate(row, column), RichText{TextRun{text, TextRunStyle{.fontWeight = 700}}});
    };
    for (int c = 1; c < 12; ++c)
        title(0, c, QStringLiteral("Раздел %1 длинный заголовок").arg(c));
    // The corner holds a merged cell of its own, lying entirely under the panes.
    f.data->mergeCells(CellRange(0, 0, 1, 0));
    title(0, 0, QStringLiteral("Наименование показателя"));
    for (int r = 2; r < 60; ++r)
        title(r, 0, QStringLiteral("Показатель %1").arg(r));
    f.data->setCellAt(CellCoordinate(1, 3), Cell{CellValue::text(QStringLiteral("подзаголовок без переноса")), {}, {}, {}});
    // Replaces row 7's wrapped title by an unwrapped one. It may run into the empty B8 outside the
    // panes, so the tiles have to go on drawing it.
    f.data->setCellAt(CellCoordinate(7, 0), Cell{CellValue::text(QStringLiteral("длинный текст боковика вправо")), {}, {}, {}});
    f.data->setCellAt(CellCoordinate(5, 4), Cell{CellValue::number(12.5), {}, {}, {}});
    title(2, 2, QStringLiteral("первая строка под панелью"));
    // Begins in frozen row 1 and ends in row 3: the panes cover only part of it, so the tiles must
    // draw its text.
    f.data->mergeCells(CellRange(1, 5, 3, 6));
    f.data->setCellAt(CellCoordinate(1, 5), Cell{CellValue::text(QStringLiteral("через границу")), wrapped, {}, {}});

    struct Case {
        double zoom;
        double scrollX, scrollY;
    };
    // Scrolls that are no multiple of a row or column leave cells half under the panes, and the
    // fractional zooms bring in rounding.
    for (const Case &c : {Case{1.0, 0, 0}, Case{1.0, 37, 53}, Case{1.5, 0, 0}, Case{0.75, 120, 200}, Case{1.25, 10, 30}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " scroll " << c.scrollX << ", " << c.scrollY);
        f.controller.setZoom(c.zoom);
        f.settle();
        f.controller.horizontalScrollController()->jumpTo(c.scrollX);
        f.controller.verticalScrollController()->jumpTo(c.scrollY);
        // The view is expected to have told the painter about its frozen rows; with 0 here the
        // comparison would be between two identical ways of painting.
        ASSERT_EQ(f.view->tilePainter()->coveredRows(), 2);
        const QImage shown = f.render();
        // The same frame from tiles that hold everything.
        f.view->tilePainter()->setCoveredPanes(0, 0);
        // Tiles recorded with the texts left out are still cached, so they must be recorded again
        // after the switch; the same holds when the panes are set back below.
        f.view->tileManager()->invalidateAll();
        const QImage full = f.render();
        f.view->tilePainter()->setCoveredPanes(2, 1);
        f.view->tileManager()->invalidateAll();
        EXPECT_TRUE(shown == full);
    }

    // Straight from the tile painter: the frozen wrapped titles are not in
    // the tile, the spilling side text and the merge reaching out are.
    f.controller.setZoom(1.0);
    f.settle();
    const CellRange range(0, 0, 10, 2);
    // Taken from the tile painter directly, where the panes cannot hide what is missing. The tile
    // starts at content (0, 0) at zoom 1 without headers, so pixel and content coordinates are the
    // same.
    const QImage tile = f.view->tilePainter()->rasterizeTile(QRectF(0, 0, 256, 256), range, ZoomBucket::full, 1.0);
    EXPECT_FALSE(hasInk(tile, QRect(104, 2, 92, 20))) << "a wrapped title of the frozen rows";
    // y 80..96 lies in row 3, whose title wraps and cannot leave column A.
    EXPECT_FALSE(hasInk(tile, QRect(4, 80, 92, 16))) << "a wrapped side title";
    // Column B of row 7: the cell is empty, and the ink is the spill from A8.
    EXPECT_TRUE(hasInk(tile, QRect(104, 7 * 24 + 4, 92, 16))) << "the unwrapped side text spilling right";
    f.view->setFreezeConfig(FreezeConfig{0, 0});
    EXPECT_EQ(f.view->tilePainter()->coveredRows(), 0) << "no panes: the tiles draw every cell";
}

TEST(FrozenPaneTest, NothingFrozenMeansNoLayerAndClampedCounts)
{
    WorksheetOptions options;
    // More frozen rows than the grid's four come down to 4, and a negative number of columns
    // becomes 0.
    options.freezeConfig = FreezeConfig{10, -1};
    GridFixture f(4, 8, options);
    EXPECT_EQ(f.view->clampedFreezeConfig(), (FreezeConfig{4, 0}));
    // With nothing frozen the layer is removed altogether, so callers must expect a null pointer.
    f.view->setFreezeConfig(FreezeConfig{0, 0});
    EXPECT_EQ(f.view->frozenLayer(), nullptr);
}

// Tiles leave out the grounds and texts of cells that lie well under the
// frozen panes, which are drawn over them; a text of the side columns that
// spills out past them is still drawn. The frames are the frames of tiles
// that draw every cell, at several zooms.
TEST(FrozenPaneTest, TilesWithoutTheCoveredCellsGiveTheFrameOfTilesWithAll)
{
    WorksheetOptions options;
    options.freezeConfig = FreezeConfig{3, 2};
    GridFixture f(60, 12, options, QSize(700, 420));
    // Coloured grounds in the frozen cells: a ground that was left out without being covered by
    // the panes would show as a white spot.
    CellStyle grey;
    grey.backgroundColor = 0xFFE0E0E0;
    CellStyle centred;
    centred.textAlignment = CellTextAlignment::center;
    for (int column = 0; column < 12; ++column)
        f.data->setCellAt(CellCoordinate(0, column), Cell{CellValue::text(QStringLiteral("Графа %1 отчёта").arg(column)), grey, {}, {}});
    for (int row = 3; row < 60; ++row) {
        f.data->setCellAt(CellCoordinate(row, 0), Cell{CellValue::text(QStringLiteral("Показатель %1").arg(row)), grey, {}, {}});
        f.data->setCellAt(CellCoordinate(row, 1), Cell{CellValue::number(row), {}, {}, {}});
    }
    // Spilling out of the side columns, over empty cells beside them.
    f.data->setCellAt(CellCoordinate(5, 0), Cell{CellValue::text(QStringLiteral("очень длинное название строки таблицы")), {}, {}, {}});
    // Removes the number the loop put there, since a filled neighbour would stop the text before
    // it left the side columns.
    f.data->setCellAt(CellCoordinate(5, 1), Cell{});
    f.data->setCellAt(CellCoordinate(7, 1), Cell{CellValue::text(QStringLiteral("длинный текст второй графы")), centred, {}, {}});
    f.data->setCellAt(CellCoordinate(1, 3), Cell{CellValue::text(QStringLiteral("заголовок, что идёт через несколько граф")), {}, {}, {}});
    // A merged region lying wholly in the side columns, which the panes cover completely.
    f.data->mergeCells(CellRange(8, 0, 9, 0));
    // The zooms belong to the buckets full, half, full and quarter; in the last one texts are
    // drawn but gridlines are not.
    for (const double zoom : {1.0, 0.5, 1.5, 0.3}) {
        SCOPED_TRACE(zoom);
        f.controller.setZoom(zoom);
        f.view->tilePainter()->setCoveredPanes(3, 2);
        // Needed after each change of the covered panes: cached tiles were recorded under the
        // previous setting, and both frames would otherwise come from the same tiles.
        f.view->invalidateAndRebuild();
        const QImage leftOut = f.render();
        f.view->tilePainter()->setCoveredPanes(0, 0);
        f.view->invalidateAndRebuild();
        const QImage everything = f.render();
        EXPECT_TRUE(leftOut == everything);
    }
}

// Grids share the texts they lay out. A grid drawing the same titles as
// another, but in a column of another width or in another font size, draws
// them as it would with nothing laid out before.
TEST(CellContentPainterTest, TextsLaidOutForOneGridAreReusedOnlyWhereTheyWouldBeTheSame)
{
    CellStyle wrapped;
    wrapped.wrapText = true;
    const QString title = QStringLiteral("Число коек на конец отчётного года, всего");
    // The title appears twice, wrapped in a row 60 high and on a single line below it, so both
    // kinds of layout are shared between the grids.
    auto grid = [&](double width, double fontSize) {
        WorksheetOptions options;
        options.customColumnWidths = {{0, width}};
        options.customRowHeights = {{0, 60}};
        options.theme.fontSize = fontSize;
        auto f = std::make_unique<GridFixture>(6, 4, options);
        f->data->setCellAt(CellCoordinate(0, 0), Cell{CellValue::text(title), wrapped, {}, {}});
        f->data->setCellAt(CellCoordinate(1, 0), Cell{CellValue::text(title), {}, {}, {}});
        return f;
    };
    struct Case {
        const char *what;
        double width, fontSize;
    };
    // The second and the third grid differ from the first in one respect each, so a mismatch
    // points at the width or at the font size.
    const Case cases[] = {{"the first grid", 120, 14}, {"a narrower column", 90, 14}, {"a larger font", 120, 18}};
    std::vector<QImage> shared;
    // The caches are deliberately not cleared between these grids: the second and the third meet
    // the layouts of the ones before. Each grid is gone as soon as it is rendered, while the
    // laid-out texts stay.
    for (const Case &c : cases)
        shared.push_back(grid(c.width, c.fontSize)->render());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Cleared before each grid, so every reference frame is laid out from nothing.
        CellContentPainter::clearTextCaches();
        EXPECT_TRUE(grid(cases[i].width, cases[i].fontSize)->render() == shared[i]);
    }
    // The frames must really differ; if they looked alike, a layout wrongly taken from another
    // grid would not be noticed.
    EXPECT_FALSE(shared[0] == shared[1]);
    EXPECT_FALSE(shared[0] == shared[2]);
}

// A scroll bar drawn onto an image surface in a state it was drawn in
// before is copied from the image kept of it. The copy is the bar the style
// paints, and a bar moved, disabled or resized is painted for its new state,
// never copied from an old one; on a surface of another pixel ratio than
// the screen's it is always painted.
TEST(KeptScrollBarTest, ABarInAStatePaintedBeforeIsCopiedAsTheStylePaintsIt)
{
    // The kept images are shared by all bars, so those of earlier tests would upset the counts.
    KeptScrollBar::clearKept();
    QWidget window;
    window.resize(320, 200);
    // Owned by the window, which deletes it.
    auto *bar = new KeptScrollBar(Qt::Vertical, &window);
    bar->setRange(0, 1000);
    bar->setPageStep(100);
    double ratio = 1;
    // Renders onto a pixmap, which is not an image surface, so the bar is painted by the style and
    // gives the reference.
    auto painted = [&] {
        QPixmap pixmap(window.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::black);
        window.render(&pixmap);
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // Renders onto an image, the kind of surface for which copies may be used.
    auto surface = [&] {
        QImage image(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        window.render(&image);
        return image;
    };
    struct State {
        const char *what;
        std::function<void()> set;
        bool keptBefore; // the state of an earlier step
        // False for the states at a pixel ratio of 2, where no number of repetitions may lead to a
        // copy.
        bool kept = true;
    };
    // Each step changes one thing and leaves the rest: the bar stays disabled from the fourth step
    // on and 180 tall from the fifth. Only "back at the top" returns to a state already drawn.
    const State states[] = {
        {"at the top", [&] { bar->setGeometry(308, 0, 12, 200); }, false},
        {"moved down", [&] { bar->setValue(600); }, false},
        {"back at the top", [&] { bar->setValue(0); }, true},
        {"disabled", [&] { bar->setEnabled(false); }, false},
        {"taller", [&] { bar->setGeometry(308, 0, 12, 180); }, false},
        {"at twice the pixels", [&] { ratio = 2; }, false, false},
        {"moved down at twice the pixels", [&] { bar->setValue(600); }, false, false},
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.what);
        state.set();
        const QImage direct = painted();
        // Read after the pixmap frame, so the count covers just the image frames that follow. A
        // new state is painted twice and copied the third time, adding 1. A state kept earlier is
        // copied all three times, adding 2 by the first check and 3 by the second. At a ratio of 2
        // nothing is added.
        const int copied = KeptScrollBar::copiedCount();
        EXPECT_TRUE(surface() == direct) << "painted, the state remembered";
        EXPECT_TRUE(surface() == direct) << "painted into the kept image";
        EXPECT_EQ(KeptScrollBar::copiedCount(), state.keptBefore ? copied + 2 : copied);
        EXPECT_TRUE(surface() == direct) << "copied";
        EXPECT_EQ(KeptScrollBar::copiedCount(), !state.kept ? copied : state.keptBefore ? copied + 3 : copied + 1);
    }
    // Leaves no images behind that a later bar in the same state would copy.
    KeptScrollBar::clearKept();
}

} // namespace
} // namespace worksheet

namespace worksheet {
namespace {

TEST(MarkPaintingTest, CutAntsAndFormulaFramesAroundTheirRanges)
{
    test::GridFixture f(20, 8);
    f.controller.selection()->selectRange(CellRange(1, 1, 2, 2));
    f.view->setPendingCutRange(CellRange(1, 1, 2, 2));
    QImage image = f.render();
    // Dashes of 6 with gaps of 4, 2 pixels wide, along the top edge (screen
    // y 48, its upper pixel row above the selection's own border).
    int black = 0;
    // The edge is 200 pixels long. With 6 dark pixels in every 10, about 120 are expected, and the
    // limits of 100 and 140 leave room for a dash cut at either end and for smoothing.
    for (int x = 150; x < 350; ++x)
        if (qGray(image.pixel(x, 47)) < 60)
            ++black;
    EXPECT_GT(black, 100);
    EXPECT_LT(black, 140);
    f.view->setPendingCutRange(std::nullopt);
    image = f.render();
    // The selection is still there, so a count of zero also shows that its own border does not
    // reach this pixel row and did not add to the first count.
    black = 0;
    for (int x = 150; x < 350; ++x)
        if (qGray(image.pixel(x, 47)) < 60)
            ++black;
    EXPECT_EQ(black, 0);

    f.view->show();
    // The edit opens in G7, well away from the ranges its formula names, so the editor does not
    // cover the frames probed below.
    f.controller.selectCell(CellCoordinate(6, 6));
    ASSERT_TRUE(f.view->startIntegratedEdit(CellCoordinate(6, 6), EditTrigger::typing, QStringLiteral("=A1+B2:C3+Z99")));
    image = f.render();
    // Z99 lies outside the 20 × 8 grid. It still counts as a reference with a colour of its own,
    // although there is no cell to frame.
    ASSERT_EQ(f.view->formulaReferenceLayer()->tokens.size(), 3);
    const Argb first = f.view->formulaReferenceLayer()->tokens[0].color;
    EXPECT_TRUE(test::hasColor(image, QRect(50 + 40, 48 - 2, 20, 3), first, 40)) << "A1 framed in its colour";
    // The bottom edge of B2:C3, at content y 72 and so at screen y 96. The probe stays within
    // column B.
    EXPECT_TRUE(test::hasColor(image, QRect(50 + 140, 96 - 2, 20, 3), f.view->formulaReferenceLayer()->tokens[1].color, 40));
    f.edit.cancelEdit();
}

} // namespace
} // namespace worksheet

namespace {

// Lays a text out as a cell would, line under line at the given width. The break mode also splits
// a word that is too long, so a width narrower than one word still gives several lines. The caller
// owns the result.
std::unique_ptr<QTextLayout> wrappedLayout(const QString &text, const QFont &font, double width)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    // createLine() gives an invalid line once the text is used up, which ends the loop. The width
    // has to be set first, since it decides how much text the line takes and so its height, which
    // places the next line.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

} // namespace

// A wrapped title in a box too low for it shows its beginning and ends in
// "…"; a middle-aligned one used to show a piece of its middle line.
TEST(CellContentPainterTest, AWrappedTextTooTallShowsItsStartWithAnEllipsis)
{
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    const QString text = QStringLiteral("штатных всего");
    // Narrower than the first word, which is therefore broken inside; widths are measured in the
    // font itself, so the cases hold with whatever font is installed.
    const double narrow = metrics.horizontalAdvance(QStringLiteral("штатн"));
    // Heights in lines of the laid-out text.
    const struct {
        // A height of 1.2 lines has room for one line, which then carries the ellipsis, leaving no
        // whole line. At 2.2 two lines have room: the first stays whole and the second is cut.
        double width, lines;
        bool fits;
        int wholeLines;
        QString starts;
    } cases[] = {
        {narrow, 10, true, 0, QString()},
        {narrow, 1.2, false, 0, QStringLiteral("шт")},
        {metrics.horizontalAdvance(QStringLiteral("штатных")) + 2, 1.5, false, 0, QStringLiteral("шта")},
        {narrow, 2.2, false, 1, QString()},
    };
    for (const auto &c : cases) {
        const auto layout = wrappedLayout(text, font, c.width);
        // A text that did not wrap would make the cases below pointless.
        ASSERT_GE(layout->lineCount(), 2);
        // Taken from the layout's own first line, so that a fraction of a line means the same in
        // every font.
        const double height = c.lines * layout->lineAt(0).height();
        const worksheet::CellContentPainter::WrappedFit fit =
            worksheet::CellContentPainter::fitWrapped(*layout, c.width, height);
        EXPECT_EQ(fit.fits, c.fits) << c.width << "x" << height;
        // A text that fits is drawn from its layout as it is, so the number of whole lines and the
        // shortened line are checked only for the others.
        if (c.fits)
            continue;
        EXPECT_EQ(fit.wholeLines, c.wholeLines);
        EXPECT_TRUE(fit.lastLine.endsWith(QChar(0x2026))) << fit.lastLine.toStdString();
        EXPECT_TRUE(fit.lastLine.startsWith(c.starts)) << fit.lastLine.toStdString();
        // The ellipsis must be counted into the width: text is cut until both fit together. Half a
        // pixel allows for rounding in the measurement.
        EXPECT_LE(metrics.horizontalAdvance(fit.lastLine), c.width + 0.5);
    }
}
