#pragma once

#include <QHashFunctions>

namespace worksheet {

// Tile size in content pixels, the least number of pictures the cache keeps
// and the ring of tiles recorded around the viewport before they show.
struct TileConfig {
    int tileSize = 256;
    int maxCachedTiles = 100;
    int prefetch = 1;

    bool operator==(const TileConfig &other) const = default;
};

inline size_t qHash(const TileConfig &config, size_t seed = 0) noexcept
{
    return qHashMulti(seed, config.tileSize, config.maxCachedTiles, config.prefetch);
}

} // namespace worksheet
