#include "worksheet_view/rendering/tile_manager.h"

#include <QSet>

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
    int lastRow = _layout->getRowAt(bounds.bottom() - 0.001);
    int lastColumn = _layout->getColumnAt(bounds.right() - 0.001);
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

QList<TilePtr> TileManager::getTilesForViewport(const QRectF &viewport, ZoomBucket bucket)
{
    const double ring = double(_config.tileSize) * _config.prefetch;
    const QList<TileCoordinate> coordinates = getTileCoordinatesForViewport(viewport.adjusted(-ring, -ring, ring, ring));
    // Zoomed far out a frame needs more tiles than the configured maximum;
    // the cache grows to hold them so none is recorded and evicted within
    // one frame.
    _cache.ensureCapacity(int(coordinates.size()));
    QList<TilePtr> tiles;
    tiles.reserve(coordinates.size());
    QSet<TileCoordinate> recorded;
    _lastRecorded = 0;
    _lastRecordedTwice = false;
    for (const TileCoordinate &coordinate : coordinates) {
        const TileKey key{coordinate, bucket};
        TilePtr tile = _cache.touch(key);
        if (!tile || !tile->isValid) {
            const QRectF bounds = coordinate.pixelBounds(_config.tileSize, _config.tileSize);
            const CellRange range = getCellRangeForTile(coordinate);
            auto fresh = std::make_shared<Tile>();
            fresh->coordinate = coordinate;
            fresh->cellRange = range;
            fresh->picture = _painter->renderTile(bounds, range, bucket);
            tile = fresh;
            _cache.put(key, tile);
            ++_lastRecorded;
            if (recorded.contains(coordinate))
                _lastRecordedTwice = true;
            recorded.insert(coordinate);
        }
        tiles.append(tile);
    }
    _peakBytes = std::max(_peakBytes, _cache.pictureBytes());
    return tiles;
}

} // namespace worksheet
