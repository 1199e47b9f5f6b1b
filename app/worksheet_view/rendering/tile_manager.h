#pragma once

#include "worksheet_view/rendering/tile_cache.h"
#include "worksheet_view/rendering/tile_config.h"
#include "worksheet_view/rendering/tile_painter.h"

namespace worksheet {

// Hands the viewport the recorded tiles over the visible content, recording
// those that are missing or invalid. The ring of prefetch around it is not
// recorded within the frame: its stale tiles wait for prefetch(), which the
// view runs between frames, so a frame after a large change records only
// what it shows. A frame given a recording budget stops recording shown
// tiles whose cells changed once the budget is spent: it draws their
// previous raster and leaves them to refresh(), which the view runs in the
// following turns before it paints the finished frame.
class TileManager {
public:
    TileManager(const LayoutSolver *layout, TileConfig config, const TilePainter *painter);

    // Longest side, in device pixels, of a tile kept as a raster; beyond it
    // tiles are display lists. And the raster memory kept for tiles that the
    // current frame does not show.
    static constexpr int kMaxRasterSide = 1100;
    static constexpr qint64 kRasterBudget = qint64(96) * 1024 * 1024;

    // deviceScale: zoom × the screen's pixel ratio; 0 records display lists.
    // budgetNs: recording time after which a shown tile with a reusable old
    // raster is left to refresh() (one tile is always recorded); 0 records
    // every shown tile.
    QList<TilePtr> getTilesForViewport(const QRectF &viewport, ZoomBucket bucket, double deviceScale = 0, qint64 budgetNs = 0);
    QList<TileCoordinate> getTileCoordinatesForViewport(const QRectF &rect) const;
    // Records up to maxTiles of the ring's stale tiles left by the last
    // frame; answers whether some are still waiting.
    bool prefetch(int maxTiles);
    bool hasPendingPrefetch() const { return !_pendingPrefetch.isEmpty(); }
    // Records the shown tiles the last frame drew from their old raster,
    // for at most budgetNs (at least one tile); answers whether some are
    // still waiting.
    bool refresh(qint64 budgetNs);
    bool hasPendingRefresh() const { return !_pendingRefresh.isEmpty(); }
    // Shown tiles drawn from their old raster by the last frame.
    int lastDeferredCount() const { return _lastDeferred; }
    CellRange getCellRangeForTile(TileCoordinate coordinate) const;

    void invalidateAll() { _cache.invalidateAll(); }
    void invalidateRange(const CellRange &range) { _cache.invalidateRange(range); }
    void cleanup() { _cache.cleanup(); }
    void dispose()
    {
        _cache.clear();
        _pendingPrefetch.clear();
        _pendingRefresh.clear();
    }

    const TileCache &cache() const { return _cache; }
    const TileConfig &config() const { return _config; }
    // Tiles recorded by the last getTilesForViewport, and whether one of
    // them was recorded twice in that call.
    int lastRecordedCount() const { return _lastRecorded; }
    bool lastRecordedTwice() const { return _lastRecordedTwice; }
    qint64 peakPictureBytes() const { return _peakBytes; }

private:
    struct PendingTile {
        TileCoordinate coordinate;
        ZoomBucket bucket;
        double deviceScale = 0;
    };
    // previous: the stale tile being replaced, whose raster memory is
    // reused (it is not drawn again).
    TilePtr record(TileCoordinate coordinate, ZoomBucket bucket, double deviceScale, Tile *previous = nullptr) const;
    bool isStale(const TilePtr &tile, double deviceScale) const;
    // Whether a stale tile's raster still shows its cells in their places,
    // so that a frame may draw it while the tile waits to be recorded again.
    static bool canShowStale(const TilePtr &tile, double deviceScale);
    // Records the stale ones of the pending tiles, for at most budgetNs
    // (0: all of them, else at least one); answers whether some wait.
    bool recordPending(QList<PendingTile> &pending, int maxTiles, qint64 budgetNs);

    const LayoutSolver *_layout;
    TileConfig _config;
    const TilePainter *_painter;
    TileCache _cache;
    int _lastRecorded = 0;
    int _lastDeferred = 0;
    bool _lastRecordedTwice = false;
    qint64 _peakBytes = 0;
    QList<PendingTile> _pendingPrefetch;
    QList<PendingTile> _pendingRefresh;
};

} // namespace worksheet
