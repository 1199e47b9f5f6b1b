#pragma once

#include "shared/data/app_user_session.h"

#include <QString>
#include <optional>

// Where logins are checked: the users of the open main database, or the
// server. Synchronous; the session service runs every call on a worker.
class AppUserAuthBackend {
public:
    struct Start {
        // Who is logged in without asking (a resumed login, or the service
        // manager of a database without users); none: a login is required.
        std::optional<AppUserSession> session;
        bool hasUsers = false;
    };

    struct LoginOutcome {
        // none: refused.
        std::optional<AppUserSession> session;
        // What an accepted login tells of the users; none: unchanged.
        std::optional<bool> hasUsers;
    };

    virtual ~AppUserAuthBackend() = default;

    virtual Start start() = 0;
    // A refusal is an outcome without session; other failures throw.
    virtual LoginOutcome login(const QString &login, const QString &password) = 0;
    // Forgets the login where it is kept (never fails).
    virtual void logout() = 0;
    // Whether a login is required once nobody is logged in even while no
    // users exist (the server never hands out an implicit session).
    virtual bool loginRequiredWithoutUsers() const = 0;
    // Whether "manager" can log in here at all. A server always has its
    // manager password; this machine has one only when it is configured.
    virtual bool serviceManagerCanLogIn() const { return true; }
};
