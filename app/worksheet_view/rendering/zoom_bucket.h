#pragma once

#include <QString>
#include <cmath>

namespace worksheet {

// The level of detail a tile is recorded at, chosen from the zoom on every
// paint. Tiles are cached per bucket, so zooming inside one bucket replays
// the same pictures.
enum class ZoomBucket { tenth, quarter, forty, half, full, twoX, quadruple };

// Thresholds are tested with "less than", so a zoom exactly on one belongs to
// the upper bucket; a zoom that is not a number falls through to the finest.
inline ZoomBucket zoomBucketFor(double zoom)
{
    if (zoom < 0.25)
        return ZoomBucket::tenth;
    if (zoom < 0.4)
        return ZoomBucket::quarter;
    if (zoom < 0.5)
        return ZoomBucket::forty;
    if (zoom < 1)
        return ZoomBucket::half;
    if (zoom < 2)
        return ZoomBucket::full;
    if (zoom < 3)
        return ZoomBucket::twoX;
    return ZoomBucket::quadruple;
}

inline bool zoomBucketDrawsText(ZoomBucket bucket) { return bucket != ZoomBucket::tenth; }
inline bool zoomBucketDrawsLines(ZoomBucket bucket) { return int(bucket) >= int(ZoomBucket::forty); }

// Multiplies every border width when a tile is recorded, so that borders keep
// a readable thickness once the viewport scales the picture.
inline double zoomBucketBorderScale(ZoomBucket bucket)
{
    switch (bucket) {
    case ZoomBucket::tenth:
    case ZoomBucket::quarter:
        return 5;
    case ZoomBucket::forty:
        return 2;
    case ZoomBucket::half:
    case ZoomBucket::full:
        return 1;
    case ZoomBucket::twoX:
        return 0.5;
    case ZoomBucket::quadruple:
        return 0.25;
    }
    return 1;
}

inline QString zoomBucketName(ZoomBucket bucket)
{
    static const char *names[] = {"tenth", "quarter", "forty", "half", "full", "twoX", "quadruple"};
    return QString::fromLatin1(names[int(bucket)]);
}

} // namespace worksheet
