/*
 * Keeps the recent logins as one entry of the settings, with a single mutex shared by all storage
 * objects, and picks the storage kind from the application root.
 */
#include "features/app_user_session/data/recent_app_user_logins_storage.h"

#include "shared/services/config/app_runtime_config.h"

#include <mutex>

namespace {
// A load and the save that follows it must not interleave with another
// save of the list in this process.
std::mutex &storageMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

QStringList ConfigFileRecentAppUserLoginsStorage::load()
{
    std::lock_guard lock(storageMutex());
    return loadOrCreateAppRuntimeConfig(_applicationRoot).recentAppUserLogins;
}

void ConfigFileRecentAppUserLoginsStorage::save(const QStringList &logins)
{
    // Held over both the re-read and the write. The mutex is not recursive, so calling load() from
    // here would deadlock.
    std::lock_guard lock(storageMutex());
    const AppRuntimeConfig current = loadOrCreateAppRuntimeConfig(_applicationRoot);
    AppRuntimeConfigChanges changes;
    changes.recentAppUserLogins = logins;
    saveAppRuntimeConfig(_applicationRoot, current.copyWith(changes));
}

std::unique_ptr<RecentAppUserLoginsStorage> createRecentAppUserLoginsStorage(const QString &applicationRoot)
{
    // A root of spaces counts as blank; any other is passed on untrimmed.
    if (applicationRoot.trimmed().isEmpty())
        return std::make_unique<EmptyRecentAppUserLoginsStorage>();
    return std::make_unique<ConfigFileRecentAppUserLoginsStorage>(applicationRoot);
}
