#pragma once

#include "features/app_user_session/data/app_user_auth_backend.h"
#include "features/app_user_session/data/app_user_lookup.h"

// Logins against the users of this machine's open main database. A
// database without users is used without a login, as the service manager;
// "manager" logs in with the installation's manager password.
class LocalAppUserAuthBackend : public AppUserAuthBackend {
public:
    // managerPassword: the settings' value (a tagged hash after loading).
    LocalAppUserAuthBackend(AppUserLookup users, QString managerPassword);

    Start start() override;
    LoginOutcome login(const QString &login, const QString &password) override;
    void logout() override {}
    bool loginRequiredWithoutUsers() const override { return false; }
    bool serviceManagerCanLogIn() const override { return !_managerPassword.trimmed().isEmpty(); }

private:
    AppUserLookup _users;
    QString _managerPassword;
};
