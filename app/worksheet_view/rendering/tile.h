#pragma once

#include "worksheet/core/models/cell_range.h"
#include "worksheet_view/rendering/tile_coordinate.h"
#include "worksheet_view/rendering/tile_raster_pool.h"

#include <QImage>
#include <QPicture>
#include <memory>
#include <utility>

namespace worksheet {

// One recorded tile: a raster at the exact device scale it is shown at
// while that stays small, otherwise a display list replayed under the zoom
// (so a tile never costs more than the raster cap, whatever the zoom and
// the screen's pixel ratio). Released exactly once, by the cache's cleanup
// after the paint that may still draw it.
struct Tile {
    TileCoordinate coordinate;
    std::unique_ptr<QPicture> picture;
    QImage raster;
    double rasterScale = 0;
    CellRange cellRange;
    bool isValid = true;
    // Set when the tile was invalidated as a whole (layout, panes, zoom):
    // its old picture may no longer match the cells' places.
    bool layoutChanged = false;
    bool isDisposed = false;

    bool hasContent() const { return !isDisposed && (picture || !raster.isNull()); }
    void dispose()
    {
        if (isDisposed)
            return;
        isDisposed = true;
        picture.reset();
        TileRasterPool::give(std::exchange(raster, QImage()));
    }
    qint64 pictureBytes() const { return (picture ? qint64(picture->size()) : 0) + qint64(raster.sizeInBytes()); }
};

using TilePtr = std::shared_ptr<Tile>;

} // namespace worksheet
