/*
 * Keeps the recent logins newest first by loading the stored list, rebuilding it around the new
 * login and saving it whole.
 */
#include "features/app_user_session/data/recent_app_user_logins_service.h"

RecentAppUserLoginsService::RecentAppUserLoginsService(std::shared_ptr<RecentAppUserLoginsStorage> storage)
    : _storage(std::move(storage))
{
}

RecentAppUserLoginsService RecentAppUserLoginsService::forApplicationRoot(const QString &applicationRoot)
{
    return RecentAppUserLoginsService(createRecentAppUserLoginsStorage(applicationRoot));
}

QStringList RecentAppUserLoginsService::loadRecentLogins() const
{
    return _storage->load();
}

QStringList RecentAppUserLoginsService::withLogin(const QStringList &stored, const QString &login)
{
    const QString trimmed = login.trimmed();
    const QString folded = trimmed.toLower();
    QStringList next{trimmed};
    for (const QString &entry : stored) {
        // The new login already counts towards the limit, so the entries at the end of a full list
        // drop out.
        if (next.size() >= kMaxLogins)
            break;
        // Case is ignored and the latest spelling wins: "Anna", "Boris" with " boris " gives
        // "boris", "Anna".
        if (entry.toLower() != folded)
            next.append(entry);
    }
    return next;
}

void RecentAppUserLoginsService::rememberSuccessfulLogin(const QString &login) const
{
    if (login.trimmed().isEmpty())
        return;
    _storage->save(withLogin(_storage->load(), login));
}
