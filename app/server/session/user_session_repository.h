#pragma once

#include "core/database/local_database.h"
#include "server/server_runtime_config_holder.h"
#include "server/session/session_patch.h"
#include "server/session/user_session_record.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

// The working sessions of users: table user_sessions of the server's own main
// database. The service manager has none; its session is the global settings.
class UserSessionRepository {
public:
    UserSessionRepository(std::shared_ptr<LocalDatabase> database, const ServerRuntimeConfigHolder &configHolder,
                          QString appRoot)
        : _database(std::move(database)), _configHolder(configHolder), _appRoot(std::move(appRoot)) {}

    // The user's session; a first call stores the defaults of the current
    // global settings, unless `storeNew` is false: then they are only
    // answered, and a later call stores them.
    UserSessionRecord resolveForUser(qint64 userId, bool storeNew = true) const;
    // `check` sees the working settings the patch leads to and throws to
    // refuse them; nothing is written then.
    UserSessionRecord updateForUser(qint64 userId, const SessionPatchFields &fields,
                                    const std::function<void(const AppRuntimeConfig &)> &check = {}) const;

    // Where reads go (the calling thread's read connection); the write
    // connection when unset.
    void setReader(std::function<LocalDatabase &()> reader) { _reader = std::move(reader); }

private:
    // Sessions change only through this repository, so what it read or
    // wrote last is what the table holds: every protected request of a
    // user resolves its session here, without a query after the first.
    std::optional<UserSessionRecord> cached(qint64 userId) const;
    void remember(qint64 userId, const UserSessionRecord &record) const;

    std::shared_ptr<LocalDatabase> _database;
    std::function<LocalDatabase &()> _reader;
    mutable std::shared_mutex _cacheMutex;
    mutable std::unordered_map<qint64, UserSessionRecord> _cache;
    mutable std::mutex _writeMutex;
    const ServerRuntimeConfigHolder &_configHolder;
    QString _appRoot;
};
