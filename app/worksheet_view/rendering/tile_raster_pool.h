#pragma once

#include <QImage>

namespace worksheet {

// Tile rasters released by closed or replaced grids, kept for the next
// tiles of the same size: fresh raster memory is paged in on its first
// touch, which costs about as much as painting the tile, so the first frame
// of a grid opened after another reuses memory instead. Holds at most
// kBytes; safe from any thread.
class TileRasterPool {
public:
    static constexpr qint64 kBytes = qint64(16) * 1024 * 1024;

    // A kept image of that size and format, or a null image.
    static QImage take(QSize size, QImage::Format format);
    // Keeps the image when nothing else shares it and there is room.
    static void give(QImage image);
    static qint64 keptBytes();
    static void clear();
};

} // namespace worksheet
