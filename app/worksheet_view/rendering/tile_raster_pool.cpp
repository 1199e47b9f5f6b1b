/*
 * One process-wide stack of images sits behind a mutex: give() pushes an image while the byte
 * total stays within kBytes, and take() hands out the newest one of exactly the asked size and
 * format. The byte count changes together with the list, under the same lock.
 */
#include "worksheet_view/rendering/tile_raster_pool.h"

#include <mutex>
#include <vector>

namespace worksheet {

namespace {

struct Pool {
    std::mutex mutex;
    std::vector<QImage> images;
    qint64 bytes = 0;
};

Pool &pool()
{
    static Pool instance;
    return instance;
}

} // namespace

QImage TileRasterPool::take(QSize size, QImage::Format format)
{
    Pool &p = pool();
    const std::lock_guard lock(p.mutex);
    for (auto it = p.images.rbegin(); it != p.images.rend(); ++it) {
        if (it->size() != size || it->format() != format)
            continue;
        QImage image = std::move(*it);
        p.images.erase(std::next(it).base());
        p.bytes -= image.sizeInBytes();
        return image;
    }
    return QImage();
}

void TileRasterPool::give(QImage image)
{
    // A caller has to move its image in: a copy it still holds makes the image shared, and it is
    // dropped here.
    if (image.isNull() || !image.isDetached())
        return;
    Pool &p = pool();
    const std::lock_guard lock(p.mutex);
    if (p.bytes + image.sizeInBytes() > kBytes)
        return;
    p.bytes += image.sizeInBytes();
    p.images.push_back(std::move(image));
}

qint64 TileRasterPool::keptBytes()
{
    Pool &p = pool();
    const std::lock_guard lock(p.mutex);
    return p.bytes;
}

void TileRasterPool::clear()
{
    Pool &p = pool();
    const std::lock_guard lock(p.mutex);
    p.images.clear();
    p.bytes = 0;
}

} // namespace worksheet
