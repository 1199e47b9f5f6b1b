/*
 * Keeps tiles in a list ordered by use, with a hash of iterators into it, so lookup, reordering
 * and eviction need no search. Both containers must change together, since a hash entry points at
 * a list node. Replaced and evicted tiles move to a pending list and are released by cleanup, once
 * no paint uses them.
 */
#include "worksheet_view/rendering/tile_cache.h"

namespace worksheet {

TilePtr TileCache::touch(const TileKey &key)
{
    const auto it = _index.constFind(key);
    if (it == _index.cend())
        return nullptr;
    auto position = *it;
    TilePtr tile = position->second;
    // Splicing relinks the node without copying it, so the iterator stored in the index stays
    // valid.
    _order.splice(_order.end(), _order, position);
    return tile;
}

TilePtr TileCache::peek(const TileKey &key) const
{
    const auto it = _index.constFind(key);
    return it == _index.cend() ? nullptr : (*it)->second;
}

void TileCache::put(const TileKey &key, TilePtr tile)
{
    if (const auto it = _index.constFind(key); it != _index.cend()) {
        _pending.push_back((*it)->second);
        _order.erase(*it);
        _index.erase(it);
    }
    // Leaves room for the new entry: with 100 entries at capacity 100, one goes. The empty check
    // ends the loop when the capacity is zero.
    while (!_order.empty() && int(_order.size()) >= _capacity) {
        _pending.push_back(_order.front().second);
        _index.remove(_order.front().first);
        _order.pop_front();
    }
    _order.emplace_back(key, std::move(tile));
    _index.insert(key, std::prev(_order.end()));
}

void TileCache::cleanup()
{
    for (const TilePtr &tile : _pending)
        tile->dispose();
    _pending.clear();
}

void TileCache::invalidateAll()
{
    for (auto &entry : _order) {
        entry.second->isValid = false;
        entry.second->layoutChanged = true;
    }
}

void TileCache::invalidateRange(const CellRange &range)
{
    // layoutChanged stays as it was, so the old raster may still be shown meanwhile.
    for (auto &entry : _order)
        if (entry.second->cellRange.intersects(range))
            entry.second->isValid = false;
}

void TileCache::clear()
{
    for (auto &entry : _order)
        entry.second->dispose();
    _order.clear();
    _index.clear();
}

qint64 TileCache::pictureBytes() const
{
    qint64 bytes = 0;
    for (const auto &entry : _order)
        bytes += entry.second->pictureBytes();
    for (const TilePtr &tile : _pending)
        bytes += tile->pictureBytes();
    return bytes;
}

QList<TileKey> TileCache::keys() const
{
    QList<TileKey> keys;
    for (const auto &entry : _order)
        keys.append(entry.first);
    return keys;
}

} // namespace worksheet
