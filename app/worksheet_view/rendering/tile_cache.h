#pragma once

#include "worksheet_view/rendering/tile.h"
#include "worksheet_view/rendering/tile_key.h"

#include <QHash>
#include <list>
#include <vector>

namespace worksheet {

// Tiles in the order of last use (first = least recently used) with a list
// of tiles waiting for release. The capacity starts at the configured
// maximum and is raised by the manager to whatever one frame needs, so a
// frame never evicts the tiles it is about to draw.
class TileCache {
public:
    explicit TileCache(int capacity = 100) : _capacity(capacity), _floor(capacity) {}
    ~TileCache() { clear(); cleanup(); }
    TileCache(const TileCache &) = delete;
    TileCache &operator=(const TileCache &) = delete;

    int capacity() const { return _capacity; }
    // Never below the configured maximum.
    void ensureCapacity(int needed) { _capacity = std::max(_floor, needed); }

    // Removes the entry and inserts it again at the end (most recently used).
    TilePtr touch(const TileKey &key);
    TilePtr peek(const TileKey &key) const;
    void put(const TileKey &key, TilePtr tile);
    void cleanup();
    void invalidateAll();
    void invalidateRange(const CellRange &range);
    // Releases every cached picture now; pending tiles wait for cleanup.
    void clear();

    int size() const { return int(_index.size()); }
    int pendingCount() const { return int(_pending.size()); }
    qint64 pictureBytes() const;
    QList<TileKey> keys() const;

private:
    using Entry = std::pair<TileKey, TilePtr>;
    int _capacity;
    int _floor;
    std::list<Entry> _order;
    QHash<TileKey, std::list<Entry>::iterator> _index;
    std::vector<TilePtr> _pending;
};

} // namespace worksheet
