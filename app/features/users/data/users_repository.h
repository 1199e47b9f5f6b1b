#pragma once

#include "features/users/data/app_user_draft.h"
#include "features/users/data/app_user_record.h"
#include "shared/services/config/app_runtime_config.h"

#include <QList>
#include <QString>
#include <optional>

// The users: locally those of one main database, remotely those of the
// server through its /app-users routes. Synchronous; every failure reaches
// the caller as AppError (or the transport's own error remotely).
class UsersRepository {
public:
    virtual ~UsersRepository() = default;

    virtual bool hasAnyUsers() const = 0;
    // Active users ordered by login under NOCASE.
    virtual QList<AppUserRecord> listUsers() const = 0;
    virtual std::optional<AppUserRecord> findById(qint64 id) const = 0;
    // None without a look-up for a blank or reserved login.
    virtual std::optional<AppUserRecord> findByLogin(const QString &login) const = 0;
    // The active user whose login matches (trimmed, case-insensitively) and
    // whose password verifies; the service manager is no stored user and
    // gives none.
    virtual std::optional<AppUserRecord> authenticate(const QString &login, const QString &password) const = 0;
    // Argument failures "login is required", "login is reserved" and
    // "login already exists"; the state failure "User not found after save".
    // Both modes fail with these texts.
    // initialUi seeds a new user's preferences (the server's own ones when
    // the server creates the user).
    virtual AppUserRecord save(const AppUserDraft &draft,
                               const std::optional<UserUiConfig> &initialUi = std::nullopt) const = 0;
    virtual void softDelete(qint64 id) const = 0;

protected:
    // The trimmed login of a draft that may be saved; throws the argument
    // failures "login is required" and "login is reserved" otherwise.
    static QString saveableLogin(const AppUserDraft &draft);
    // A blank or reserved login names no stored user.
    static bool namesNoStoredUser(const QString &trimmedLogin);
};
