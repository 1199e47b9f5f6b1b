#pragma once

#include "features/app_user_session/data/recent_app_user_logins_service.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

class AppUserSessionService;

struct AppUserLoginInitial {
    bool operator==(const AppUserLoginInitial &) const = default;
};
struct AppUserLoginReady {
    QStringList recentLogins; // newest first
    std::optional<QString> error;
    bool busy = false;
    bool operator==(const AppUserLoginReady &) const = default;
};
struct AppUserLoginSucceeded {
    std::optional<QString> from;
    bool operator==(const AppUserLoginSucceeded &) const = default;
};
using AppUserLoginState = std::variant<AppUserLoginInitial, AppUserLoginReady, AppUserLoginSucceeded>;

// The login form's state: the recent logins, the error of the last attempt
// and whether an attempt is running. The password goes to the session
// service as typed and is kept nowhere.
class AppUserLoginViewModel : public QObject {
    Q_OBJECT
public:
    AppUserLoginViewModel(std::shared_ptr<RecentAppUserLoginsService> recentLogins, AppUserSessionService *session,
                          QObject *parent = nullptr);

    const AppUserLoginState &state() const { return _state; }

    void loadRecentLogins();
    void submit(const QString &login, const QString &password, const std::optional<QString> &from);

signals:
    void stateChanged();

private:
    void showRecentLogins(QStringList logins);
    void setState(AppUserLoginState state);
    QStringList currentLogins() const;

    std::shared_ptr<RecentAppUserLoginsService> _recentLogins;
    QPointer<AppUserSessionService> _session;
    AppUserLoginState _state;
};
