#pragma once

#include "features/app_user_session/data/recent_app_user_logins_storage.h"

#include <QStringList>
#include <memory>

// The last five successful logins, newest first, without two that differ
// only in letter case. Synchronous (file work): run it off the UI thread.
class RecentAppUserLoginsService {
public:
    static constexpr int kMaxLogins = 5;

    explicit RecentAppUserLoginsService(std::shared_ptr<RecentAppUserLoginsStorage> storage);
    static RecentAppUserLoginsService forApplicationRoot(const QString &applicationRoot);

    QStringList loadRecentLogins() const;
    void rememberSuccessfulLogin(const QString &login) const;

    // The list after a login: the login first, then the stored entries that
    // differ from it in more than letter case, at most five.
    static QStringList withLogin(const QStringList &stored, const QString &login);

private:
    std::shared_ptr<RecentAppUserLoginsStorage> _storage;
};
