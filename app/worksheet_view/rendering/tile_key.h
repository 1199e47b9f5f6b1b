#pragma once

#include "worksheet_view/rendering/tile_coordinate.h"
#include "worksheet_view/rendering/zoom_bucket.h"

namespace worksheet {

// One cache entry: the same tile area is recorded once per detail level.
struct TileKey {
    TileCoordinate coordinate;
    ZoomBucket bucket = ZoomBucket::full;

    bool operator==(const TileKey &other) const = default;
    QString toString() const { return QStringLiteral("TileKey(%1, %2)").arg(coordinate.toString(), zoomBucketName(bucket)); }
};

inline size_t qHash(const TileKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.coordinate, int(key.bucket));
}

} // namespace worksheet
