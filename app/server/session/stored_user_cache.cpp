/*
 * Looks users up under a shared lock and runs the loader with no lock held.
 */
#include "server/session/stored_user_cache.h"

#include <mutex>

std::optional<AppUserRecord> StoredUserCache::find(qint64 id, const Loader &load)
{
    const auto now = std::chrono::steady_clock::now();
    {
        std::shared_lock lock(_mutex);
        const auto it = _entries.find(id);
        if (it != _entries.end() && now - it->second.loadedAt < kLifetime)
            return it->second.user;
    }
    // Read before loading: a drop of any id meanwhile changes the count, and the answer is then
    // returned but not cached.
    const quint64 drops = _drops.load();
    std::optional<AppUserRecord> user = load();
    std::unique_lock lock(_mutex);
    if (_drops.load() == drops)
        _entries[id] = Entry{user, now};
    return user;
}

void StoredUserCache::drop(qint64 id)
{
    std::unique_lock lock(_mutex);
    ++_drops;
    _entries.erase(id);
}
