#pragma once

#include "core/database/year_sqlite_databases.h"
#include "server/auth/jwt_claims.h"
#include "server/server_runtime_config_holder.h"
#include "server/session/user_session_repository.h"

#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Opens the year pair of a set of working settings.
using YearDatabasesOpener = std::function<YearSqliteDatabases(const AppRuntimeConfig &)>;

// One open pair of the pool. It closes itself when the last holder lets go:
// the pool's map is one holder, every request using the pair another, so a
// pair evicted while a request still works on it stays open until it ends.
class PooledYearPair {
public:
    explicit PooledYearPair(YearSqliteDatabases databases) : _databases(std::move(databases)) {}
    ~PooledYearPair();
    PooledYearPair(const PooledYearPair &) = delete;
    PooledYearPair &operator=(const PooledYearPair &) = delete;

    const YearSqliteDatabases &databases() const { return _databases; }
    // One request at a time works on the pair's connections.
    std::mutex &mutex() { return _mutex; }

private:
    YearSqliteDatabases _databases;
    std::mutex _mutex;
};

// A request's hold on a pair: keeps it open and owns its lock until the
// request ends.
class YearPairLease {
public:
    YearPairLease() = default;
    explicit YearPairLease(std::shared_ptr<PooledYearPair> pair)
        : _pair(std::move(pair)), _lock(_pair->mutex()) {}
    YearPairLease(YearPairLease &&other) noexcept = default;
    // The lock goes before the pair: the pair may close (and its mutex end)
    // as soon as this lease lets it go.
    YearPairLease &operator=(YearPairLease &&other) noexcept
    {
        if (this != &other) {
            release();
            _pair = std::move(other._pair);
            _lock = std::move(other._lock);
        }
        return *this;
    }
    ~YearPairLease() { release(); }

    void release()
    {
        if (_lock.owns_lock())
            _lock.unlock();
        _lock.release();
        _pair.reset();
    }

    bool isValid() const { return _pair != nullptr; }
    const YearSqliteDatabases &databases() const { return _pair->databases(); }

private:
    // Declared first so that it is released last, after the lock.
    std::shared_ptr<PooledYearPair> _pair;
    std::unique_lock<std::mutex> _lock;
};

// The year pairs opened for callers' working sessions, at most maxEntries
// of them, least recently used closed first. Keys carry the caller, so two
// callers on the same files still get pairs of their own.
class UserDatabasePool {
public:
    static constexpr int kDefaultMaxEntries = 10;

    UserDatabasePool(const ServerRuntimeConfigHolder &configHolder, YearDatabasesOpener opener,
                     const UserSessionRepository &userSessions, int maxEntries = kDefaultMaxEntries);

    AppRuntimeConfig resolveSessionConfig(const JwtClaims &claims) const;
    YearPairLease acquire(const JwtClaims &claims);
    // With the working settings already resolved for the claims.
    YearPairLease acquire(const JwtClaims &claims, const AppRuntimeConfig &workingConfig);
    void invalidateForClaims(const JwtClaims &claims);

    static std::string cacheKey(const JwtClaims &claims, const AppRuntimeConfig &workingConfig);
    // Keys from least to most recently used.
    std::vector<std::string> keys() const;
    int maxEntries() const { return _maxEntries; }

private:
    static std::string callerPrefix(const JwtClaims &claims);

    const ServerRuntimeConfigHolder &_configHolder;
    YearDatabasesOpener _opener;
    const UserSessionRepository &_userSessions;
    const int _maxEntries;

    mutable std::mutex _mutex;
    std::list<std::string> _order; // least recently used first
    struct Entry {
        std::shared_ptr<PooledYearPair> pair;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Entry> _entries;
};
