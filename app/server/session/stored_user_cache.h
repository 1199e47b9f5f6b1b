#pragma once

#include "features/users/data/app_user_record.h"

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

// The stored users that tokens name, as every protected request looks them
// up. Whatever changes a user (save, type or password change, deletion)
// drops its entry; an entry also goes stale after a few seconds, so that a
// change made outside this process is seen soon.
class StoredUserCache {
public:
    using Loader = std::function<std::optional<AppUserRecord>()>;
    static constexpr std::chrono::seconds kLifetime{5};

    // The cached user (or its absence), else the loader's answer.
    std::optional<AppUserRecord> find(qint64 id, const Loader &load);
    void drop(qint64 id);

private:
    struct Entry {
        std::optional<AppUserRecord> user;
        std::chrono::steady_clock::time_point loadedAt;
    };
    std::shared_mutex _mutex;
    std::unordered_map<qint64, Entry> _entries;
    // Counts drops, so that a load that raced with a drop is not stored.
    std::atomic<quint64> _drops{0};
};
