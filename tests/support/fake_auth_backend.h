/*
 * Answers session start and login from plain fields that a test fills in beforehand. A failure
 * text, when set, is thrown before anything else is looked at.
 */
#pragma once

#include "features/app_user_session/data/app_user_auth_backend.h"

#include <QMap>
#include <QString>
#include <atomic>

// A login check without database or server: fixed users and passwords.
class FakeAuthBackend : public AppUserAuthBackend {
public:
    struct User {
        AppUserSession session;
        QString password;
    };

    bool hasUsers = true;
    bool alwaysRequired = false;
    std::optional<AppUserSession> startSession;
    // Keys must be lower case, because login() lowers the typed name before the lookup: "Anna"
    // finds "anna". Passwords are compared exactly.
    QMap<QString, User> users;
    std::atomic<int> logouts{0};
    // A failure of the store while checking a login.
    std::optional<QString> failLoginWith;
    std::optional<QString> failStartWith;

    Start start() override
    {
        if (failStartWith)
            throw std::runtime_error(failStartWith->toStdString());
        Start s;
        s.hasUsers = hasUsers;
        s.session = startSession;
        // Without users there is nobody to log in, so the service manager session is given unless
        // login is always required or a session was set.
        if (!hasUsers && !alwaysRequired && !s.session)
            s.session = AppUserSession::serviceManager();
        return s;
    }
    LoginOutcome login(const QString &login, const QString &password) override
    {
        if (failLoginWith)
            throw std::runtime_error(failLoginWith->toStdString());
        LoginOutcome o;
        const auto it = users.find(login.toLower());
        if (it != users.end() && it->password == password)
            o.session = it->session;
        return o;
    }
    void logout() override { ++logouts; }
    bool loginRequiredWithoutUsers() const override { return alwaysRequired; }
};
