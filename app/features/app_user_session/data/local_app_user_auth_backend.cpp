/*
 * Checks logins on this machine along two paths, the manager password for a reserved login and the
 * stored users for the others.
 */
#include "features/app_user_session/data/local_app_user_auth_backend.h"

#include "shared/data/service_login.h"

LocalAppUserAuthBackend::LocalAppUserAuthBackend(AppUserLookup users, QString managerPassword)
    : _users(std::move(users)), _managerPassword(std::move(managerPassword))
{
}

AppUserAuthBackend::Start LocalAppUserAuthBackend::start()
{
    Start start;
    start.hasUsers = _users.hasAnyUsers();
    if (!start.hasUsers)
        start.session = AppUserSession::serviceManager();
    return start;
}

AppUserAuthBackend::LoginOutcome LocalAppUserAuthBackend::login(const QString &login, const QString &password)
{
    LoginOutcome outcome;
    if (isReservedServiceLogin(login)) {
        if (managerPasswordMatches(password, _managerPassword))
            outcome.session = AppUserSession::serviceManager();
        // Also reached on a wrong password, with no session set, so a reserved login is never
        // looked up among the stored users.
        return outcome;
    }
    outcome.session = _users.authenticate(login, password);
    return outcome;
}
