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
#include <shared_mutex>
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
    // Requests that only read share the pair; a request that writes has it
    // to itself (its statements and transactions must not interleave with
    // another request's).
    std::shared_mutex &mutex() { return _mutex; }

private:
    YearSqliteDatabases _databases;
    std::shared_mutex _mutex;
};

// A request's hold on a pair: keeps it open, and takes the pair's lock only
// when the request first reaches for the databases, so that requests which
// never touch them (GET /session) never wait for one that does.
class YearPairLease {
public:
    YearPairLease() = default;
    explicit YearPairLease(std::shared_ptr<PooledYearPair> pair) : _pair(std::move(pair)) {}
    YearPairLease(YearPairLease &&other) noexcept = default;
    // The lock goes before the pair: the pair may close (and its mutex end)
    // as soon as this lease lets it go.
    YearPairLease &operator=(YearPairLease &&other) noexcept
    {
        if (this != &other) {
            release();
            _pair = std::move(other._pair);
            _exclusive = std::move(other._exclusive);
            _shared = std::move(other._shared);
        }
        return *this;
    }
    ~YearPairLease() { release(); }

    // Lets go of the lock (the pair stays held until the lease ends).
    void unlock()
    {
        if (_exclusive.owns_lock())
            _exclusive.unlock();
        if (_shared.owns_lock())
            _shared.unlock();
    }
    void release()
    {
        unlock();
        _exclusive.release();
        _shared.release();
        _pair.reset();
    }

    bool isValid() const { return _pair != nullptr; }
    bool isLocked() const { return _exclusive.owns_lock() || _shared.owns_lock(); }
    // For reads and writes: the pair to this request alone. A request that
    // read first and writes now gives up its shared hold before waiting.
    const YearSqliteDatabases &databases() const
    {
        if (!_exclusive.owns_lock()) {
            if (_shared.owns_lock())
                _shared.unlock();
            _exclusive = std::unique_lock<std::shared_mutex>(_pair->mutex());
        }
        return _pair->databases();
    }
    // For reads only: shared with other reading requests.
    const YearSqliteDatabases &readDatabases() const
    {
        if (!isLocked())
            _shared = std::shared_lock<std::shared_mutex>(_pair->mutex());
        return _pair->databases();
    }

private:
    // Declared first so that it is released last, after the lock.
    std::shared_ptr<PooledYearPair> _pair;
    mutable std::unique_lock<std::shared_mutex> _exclusive;
    mutable std::shared_lock<std::shared_mutex> _shared;
};

// The year pairs opened for callers' working sessions, at most maxEntries
// of them, least recently used closed first. Keys carry the caller, so two
// callers on the same files still get pairs of their own.
class UserDatabasePool {
public:
    static constexpr int kDefaultMaxEntries = 10;

    UserDatabasePool(const ServerRuntimeConfigHolder &configHolder, YearDatabasesOpener opener,
                     const UserSessionRepository &userSessions, int maxEntries = kDefaultMaxEntries);

    // The caller's working settings: the global ones for the service
    // manager, else the global ones with the user's session. Shared with
    // every request on the same settings, built again only when either
    // changes.
    // `storeNewSession` false leaves a user's first session unstored (see
    // UserSessionRepository::resolveForUser).
    std::shared_ptr<const AppRuntimeConfig> resolveSessionConfig(const JwtClaims &claims,
                                                                 bool storeNewSession = true) const;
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

    struct Working {
        std::shared_ptr<const AppRuntimeConfig> global;
        UserSessionRecord session;
        std::shared_ptr<const AppRuntimeConfig> config;
    };
    mutable std::shared_mutex _workingMutex;
    mutable std::unordered_map<qint64, Working> _working;

    mutable std::mutex _mutex;
    std::list<std::string> _order; // least recently used first
    struct Entry {
        std::shared_ptr<PooledYearPair> pair;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Entry> _entries;
};
