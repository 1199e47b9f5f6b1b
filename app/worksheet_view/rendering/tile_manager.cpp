/*
 * Decides per frame which tiles to reuse, record now or leave for later. getTilesForViewport looks
 * up the viewport and its ring in the cache, records stale shown tiles, and queues the others in
 * two pending lists that prefetch and refresh work off between frames. Both lists start empty in
 * each getTilesForViewport call, so work left from an earlier frame is dropped unless it is found
 * stale again. Replaced tiles wait in the cache until cleanup, which must not run before the paint
 * using them is over.
 */
#include "worksheet_view/rendering/tile_manager.h"

#include <QElapsedTimer>
#include <QSet>
#include <limits>
#include <utility>

namespace worksheet {

TileManager::TileManager(const LayoutSolver *layout, TileConfig config, const TilePainter *painter)
    : _layout(layout), _config(config), _painter(painter), _cache(config.maxCachedTiles)
{
}

QList<TileCoordinate> TileManager::getTileCoordinatesForViewport(const QRectF &rect) const
{
    return TileCoordinate::getTilesInRange(rect, _config.tileSize, _config.tileSize);
}

CellRange TileManager::getCellRangeForTile(TileCoordinate coordinate) const
{
    const QRectF bounds = coordinate.pixelBounds(_config.tileSize, _config.tileSize);
    const int rowCount = _layout->rowCount();
    const int columnCount = _layout->columnCount();
    int firstRow = _layout->getRowAt(bounds.top());
    int firstColumn = _layout->getColumnAt(bounds.left());
    // The far edge belongs to the next tile, so the probe stays just inside: a 256 pixel tile at
    // row 0 asks for 255.999.
    int lastRow = _layout->getRowAt(bounds.bottom() - 0.001);
    int lastColumn = _layout->getColumnAt(bounds.right() - 0.001);
    // An answer of -1 is taken as no row at that position. Beyond the sheet's end the last row
    // stands in, and the clamps below turn an empty sheet into row 0 and column 0, so the range is
    // never inverted.
    if (firstRow == -1)
        firstRow = bounds.top() >= _layout->totalHeight() ? rowCount - 1 : 0;
    if (firstColumn == -1)
        firstColumn = bounds.left() >= _layout->totalWidth() ? columnCount - 1 : 0;
    if (lastRow == -1)
        lastRow = rowCount - 1;
    if (lastColumn == -1)
        lastColumn = columnCount - 1;
    firstRow = std::clamp(firstRow, 0, std::max(0, rowCount - 1));
    lastRow = std::clamp(lastRow, 0, std::max(0, rowCount - 1));
    firstColumn = std::clamp(firstColumn, 0, std::max(0, columnCount - 1));
    lastColumn = std::clamp(lastColumn, 0, std::max(0, columnCount - 1));
    return CellRange(firstRow, firstColumn, std::max(lastRow, firstRow), std::max(lastColumn, firstColumn));
}

bool TileManager::isStale(const TilePtr &tile, double deviceScale) const
{
    // Must stay the same test as in record, or a tile would be stale again right after recording.
    // With 256 pixel tiles a scale of 4 gives 1028, within kMaxRasterSide, while a scale of 5
    // gives 1285, so a picture is wanted.
    const bool raster = deviceScale > 0 && (_config.tileSize + 1) * deviceScale <= kMaxRasterSide;
    return !tile || !tile->isValid || !tile->hasContent()
        || (raster ? tile->raster.isNull() || tile->rasterScale != deviceScale : !tile->picture);
}

bool TileManager::canShowStale(const TilePtr &tile, double deviceScale)
{
    return tile && !tile->isDisposed && !tile->layoutChanged && !tile->raster.isNull() && tile->rasterScale == deviceScale;
}

TilePtr TileManager::record(TileCoordinate coordinate, ZoomBucket bucket, double deviceScale, Tile *previous) const
{
    const bool raster = deviceScale > 0 && (_config.tileSize + 1) * deviceScale <= kMaxRasterSide;
    const QRectF bounds = coordinate.pixelBounds(_config.tileSize, _config.tileSize);
    auto fresh = std::make_shared<Tile>();
    fresh->coordinate = coordinate;
    fresh->cellRange = getCellRangeForTile(coordinate);
    if (raster) {
        QImage spare;
        // Takes the pixels away from the old tile, which then has no raster to draw, so the caller
        // must put the new tile in its place.
        if (previous && !previous->isDisposed)
            spare = std::exchange(previous->raster, QImage());
        if (spare.isNull())
            spare = TileRasterPool::take(_painter->rasterSize(bounds, deviceScale), QImage::Format_ARGB32_Premultiplied);
        fresh->raster = _painter->rasterizeTile(bounds, fresh->cellRange, bucket, deviceScale, std::move(spare));
        fresh->rasterScale = deviceScale;
    } else {
        fresh->picture = _painter->renderTile(bounds, fresh->cellRange, bucket);
    }
    return fresh;
}

QList<TilePtr> TileManager::getTilesForViewport(const QRectF &viewport, ZoomBucket bucket, double deviceScale, qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    const double ring = double(_config.tileSize) * _config.prefetch;
    // With 256 pixel tiles and a prefetch of 1, a viewport of 512 by 512 at the origin shows 4
    // tiles; the widened rectangle gives 9, as negative indices are clamped to 0.
    const QList<TileCoordinate> coordinates = getTileCoordinatesForViewport(viewport.adjusted(-ring, -ring, ring, ring));
    const QList<TileCoordinate> shownCoordinates = getTileCoordinatesForViewport(viewport);
    const QSet<TileCoordinate> shownSet(shownCoordinates.cbegin(), shownCoordinates.cend());
    // Zoomed far out a frame needs more tiles than the configured maximum;
    // the cache grows to hold them so none is recorded and evicted within
    // one frame.
    _cache.ensureCapacity(int(coordinates.size()));
    QList<TilePtr> tiles;
    tiles.reserve(coordinates.size());
    QSet<TileCoordinate> recorded;
    _lastRecorded = 0;
    _lastDeferred = 0;
    _lastRecordedTwice = false;
    _pendingPrefetch.clear();
    _pendingRefresh.clear();
    for (const TileCoordinate &coordinate : coordinates) {
        const TileKey key{coordinate, bucket};
        TilePtr tile = _cache.touch(key);
        if (isStale(tile, deviceScale)) {
            if (!shownSet.contains(coordinate)) {
                // Not on screen: recorded between frames.
                _pendingPrefetch.append(PendingTile{coordinate, bucket, deviceScale});
                continue;
            }
            // The count check gets the first stale shown tile recorded whatever the budget, so a
            // slow frame still makes progress. A tile without a usable raster is recorded even
            // over budget, as there is nothing to show in its place.
            if (budgetNs > 0 && _lastRecorded > 0 && clock.nsecsElapsed() >= budgetNs && canShowStale(tile, deviceScale)) {
                // Its old picture stands in for one or two turns.
                _pendingRefresh.append(PendingTile{coordinate, bucket, deviceScale});
                ++_lastDeferred;
                tiles.append(tile);
                continue;
            }
            tile = record(coordinate, bucket, deviceScale, tile.get());
            _cache.put(key, tile);
            ++_lastRecorded;
            if (recorded.contains(coordinate))
                _lastRecordedTwice = true;
            recorded.insert(coordinate);
        }
        tiles.append(tile);
    }
    // Rasters of tiles this frame does not show go first when the budget is
    // exceeded; they are drawn again when they come back.
    qint64 bytes = _cache.pictureBytes();
    if (bytes > kRasterBudget) {
        QSet<const Tile *> shown;
        for (const TilePtr &tile : tiles)
            shown.insert(tile.get());
        // Keys come in order of last use, so the rasters unused for longest go first. The cache
        // entry stays but is marked invalid, which gets it recorded again when it is next shown.
        for (const TileKey &key : _cache.keys()) {
            if (bytes <= kRasterBudget)
                break;
            TilePtr tile = _cache.peek(key);
            if (!tile || shown.contains(tile.get()) || tile->raster.isNull())
                continue;
            // Not drawn in this frame, so it can go at once.
            bytes -= tile->raster.sizeInBytes();
            tile->raster = QImage();
            tile->isValid = false;
        }
        bytes = _cache.pictureBytes();
    }
    _peakBytes = std::max(_peakBytes, bytes);
    return tiles;
}

bool TileManager::recordPending(QList<PendingTile> &pending, int maxTiles, qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    // The first tile is recorded whatever the time. Entries that are no longer stale are dropped
    // without counting towards maxTiles.
    while (!pending.isEmpty() && done < maxTiles && (done == 0 || budgetNs <= 0 || clock.nsecsElapsed() < budgetNs)) {
        const PendingTile next = pending.takeFirst();
        const TileKey key{next.coordinate, next.bucket};
        TilePtr previous = _cache.peek(key);
        if (!isStale(previous, next.deviceScale))
            continue;
        _cache.put(key, record(next.coordinate, next.bucket, next.deviceScale, previous.get()));
        ++done;
    }
    return !pending.isEmpty();
}

bool TileManager::prefetch(int maxTiles) { return recordPending(_pendingPrefetch, maxTiles, 0); }

bool TileManager::refresh(qint64 budgetNs)
{
    // A budget of 0 would mean no time limit in recordPending, so it is raised to 1 nanosecond.
    const bool waiting = recordPending(_pendingRefresh, std::numeric_limits<int>::max(), std::max<qint64>(budgetNs, 1));
    // The replaced tiles were drawn by the last frame only; none is shown now.
    _cache.cleanup();
    return waiting;
}

} // namespace worksheet
