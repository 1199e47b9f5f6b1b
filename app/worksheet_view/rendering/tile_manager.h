#pragma once

#include "worksheet_view/rendering/tile_cache.h"
#include "worksheet_view/rendering/tile_config.h"
#include "worksheet_view/rendering/tile_painter.h"

namespace worksheet {

// Hands the viewport the recorded tiles over the visible content, recording
// those that are missing or invalid. The ring of prefetch around it is not
// recorded within the frame: its stale tiles wait for prefetch(), which the
// view runs between frames, so a frame after a large change records only
// what it shows.
class TileManager {
public:
    TileManager(const LayoutSolver *layout, TileConfig config, const TilePainter *painter);

    // Longest side, in device pixels, of a tile kept as a raster; beyond it
    // tiles are display lists. And the raster memory kept for tiles that the
    // current frame does not show.
    static constexpr int kMaxRasterSide = 1100;
    static constexpr qint64 kRasterBudget = qint64(96) * 1024 * 1024;

    // deviceScale: zoom × the screen's pixel ratio; 0 records display lists.
    QList<TilePtr> getTilesForViewport(const QRectF &viewport, ZoomBucket bucket, double deviceScale = 0);
    QList<TileCoordinate> getTileCoordinatesForViewport(const QRectF &rect) const;
    // Records up to maxTiles of the ring's stale tiles left by the last
    // frame; answers whether some are still waiting.
    bool prefetch(int maxTiles);
    bool hasPendingPrefetch() const { return !_pendingPrefetch.isEmpty(); }
    CellRange getCellRangeForTile(TileCoordinate coordinate) const;

    void invalidateAll() { _cache.invalidateAll(); }
    void invalidateRange(const CellRange &range) { _cache.invalidateRange(range); }
    void cleanup() { _cache.cleanup(); }
    void dispose()
    {
        _cache.clear();
        _pendingPrefetch.clear();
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

    const LayoutSolver *_layout;
    TileConfig _config;
    const TilePainter *_painter;
    TileCache _cache;
    int _lastRecorded = 0;
    bool _lastRecordedTwice = false;
    qint64 _peakBytes = 0;
    QList<PendingTile> _pendingPrefetch;
};

} // namespace worksheet
