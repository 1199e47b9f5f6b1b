#pragma once

#include "worksheet/core/models/cell_range.h"
#include "worksheet_view/rendering/tile_coordinate.h"

#include <QPicture>
#include <memory>

namespace worksheet {

// One recorded tile. The picture is released exactly once, by the cache's
// cleanup after the paint that may still draw it.
struct Tile {
    TileCoordinate coordinate;
    std::unique_ptr<QPicture> picture;
    CellRange cellRange;
    bool isValid = true;
    bool isDisposed = false;

    void dispose()
    {
        if (isDisposed)
            return;
        isDisposed = true;
        picture.reset();
    }
    qint64 pictureBytes() const { return picture ? qint64(picture->size()) : 0; }
};

using TilePtr = std::shared_ptr<Tile>;

} // namespace worksheet
