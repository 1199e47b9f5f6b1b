/*
 * Hands each caller an open year pair that fits its working settings, reusing an earlier one where
 * it can. The claims first resolve to working settings, those settings and the caller form a key,
 * and the key finds a pair or leads to opening one. The map and the recency list change together
 * under one mutex, while resolved settings have a lock of their own. Pairs are opened and dropped
 * outside the pool's mutex, so slow file work holds up no other caller.
 */
#include "server/session/user_database_pool.h"

#include "shared/services/logging/app_logger.h"

// Destructors are noexcept by default, so an exception escaping here would end the process; a
// failed close becomes a warning instead.
PooledYearPair::~PooledYearPair()
{
    try {
        _databases.closeKeepingJournal();
    } catch (const std::exception &e) {
        AppLogger::instance().warning(QStringLiteral("Не удалось закрыть БД года: %1").arg(QString::fromUtf8(e.what())),
                                      QStringLiteral("Server"));
    }
}

// The holder and the session repository are kept as references and must outlive the pool. A limit
// of 0 or less becomes 1.
UserDatabasePool::UserDatabasePool(const ServerRuntimeConfigHolder &configHolder, YearDatabasesOpener opener,
                                   const UserSessionRepository &userSessions, int maxEntries)
    : _configHolder(configHolder), _opener(std::move(opener)), _userSessions(userSessions),
      _maxEntries(maxEntries < 1 ? 1 : maxEntries)
{
}

std::string UserDatabasePool::callerPrefix(const JwtClaims &claims)
{
    if (claims.isServiceManager)
        return "mgr|";
    return "u" + std::to_string(claims.sub.value_or(0)) + "|";
}

// User 7 on year 2025, path /db and sub-report 3 gets "u7|2025|/db|3"; on the annual report the
// key ends at the last bar, "u7|2025|/db|".
std::string UserDatabasePool::cacheKey(const JwtClaims &claims, const AppRuntimeConfig &workingConfig)
{
    std::string key = callerPrefix(claims);
    key += std::to_string(workingConfig.year);
    key += '|';
    key += workingConfig.activeDatabasePath.value_or(QString()).toStdString();
    key += '|';
    if (workingConfig.activeSubReportId)
        key += std::to_string(*workingConfig.activeSubReportId);
    return key;
}

std::shared_ptr<const AppRuntimeConfig> UserDatabasePool::resolveSessionConfig(const JwtClaims &claims,
                                                                               bool storeNewSession) const
{
    auto global = _configHolder.currentPtr();
    if (claims.isServiceManager || !claims.sub)
        return global;
    const qint64 id = *claims.sub;
    UserSessionRecord session = _userSessions.resolveForUser(id, storeNewSession);
    {
        std::shared_lock lock(_workingMutex);
        // Settings are compared by address. The entry holds its global settings alive, so a new
        // object cannot reappear at the old address and pass for them.
        if (const auto it = _working.find(id);
            it != _working.end() && it->second.global == global && it->second.session == session)
            return it->second.config;
    }
    auto config = std::make_shared<const AppRuntimeConfig>(session.toRuntimeConfig(*global));
    std::unique_lock lock(_workingMutex);
    _working.insert_or_assign(id, Working{std::move(global), std::move(session), config});
    return config;
}

YearPairLease UserDatabasePool::acquire(const JwtClaims &claims)
{
    return acquire(claims, *resolveSessionConfig(claims));
}

YearPairLease UserDatabasePool::acquire(const JwtClaims &claims, const AppRuntimeConfig &workingConfig)
{
    const std::string key = cacheKey(claims, workingConfig);
    std::shared_ptr<PooledYearPair> cached;
    {
        std::lock_guard lock(_mutex);
        if (auto it = _entries.find(key); it != _entries.end()) {
            // Splicing relinks the node without invalidating iterators, so the stored position
            // stays good after the move to the recent end.
            _order.splice(_order.end(), _order, it->second.position);
            cached = it->second.pair;
        }
    }
    // The lease waits for the pair's own lock; never while holding the pool's.
    if (cached)
        return YearPairLease(std::move(cached));

    // Opening takes long (migrations, file creation): outside the lock.
    auto opened = std::make_shared<PooledYearPair>(_opener(workingConfig));

    std::vector<std::shared_ptr<PooledYearPair>> evicted;
    std::shared_ptr<PooledYearPair> chosen;
    {
        std::lock_guard lock(_mutex);
        if (auto it = _entries.find(key); it != _entries.end()) {
            // Another request stored the same key meanwhile: use its pair;
            // ours closes when `opened` goes out of scope.
            _order.splice(_order.end(), _order, it->second.position);
            chosen = it->second.pair;
        } else {
            // With a limit of 10 and 10 entries, one goes and the new one makes 10 again. The
            // victim's pair is moved out before the erase, so that it is not closed under the
            // lock.
            while (int(_entries.size()) >= _maxEntries && !_order.empty()) {
                auto victim = _entries.find(_order.front());
                evicted.push_back(std::move(victim->second.pair));
                _entries.erase(victim);
                _order.pop_front();
            }
            _order.push_back(key);
            _entries.emplace(key, Entry{opened, std::prev(_order.end())});
            chosen = opened;
        }
    }
    // Pairs no request holds close here, outside the lock; held ones close
    // when their last request ends.
    evicted.clear();
    return YearPairLease(std::move(chosen));
}

void UserDatabasePool::invalidateForClaims(const JwtClaims &claims)
{
    // The closing bar is part of the prefix: "u1|" does not match a key starting with "u12|".
    const std::string prefix = callerPrefix(claims);
    std::vector<std::shared_ptr<PooledYearPair>> removed;
    {
        std::lock_guard lock(_mutex);
        for (auto it = _order.begin(); it != _order.end();) {
            if (it->compare(0, prefix.size(), prefix) == 0) {
                auto entry = _entries.find(*it);
                removed.push_back(std::move(entry->second.pair));
                _entries.erase(entry);
                it = _order.erase(it);
            } else {
                ++it;
            }
        }
    }
    removed.clear();
}

std::vector<std::string> UserDatabasePool::keys() const
{
    std::lock_guard lock(_mutex);
    return {_order.begin(), _order.end()};
}
