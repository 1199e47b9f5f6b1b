/*
 * Adapts the users repository to the session's lookup callbacks. Each callback holds its own copy
 * of the builder and calls build() only when it is invoked, not while the lookup is assembled.
 */
#include "client/app_user_lookup_of_users.h"

#include "features/users/data/users_repository.h"

AppUserLookup appUserLookupOf(RepositoryBuilder<UsersRepository> users)
{
    AppUserLookup lookup;
    lookup.hasAnyUsers = [users]() { return users.build()->hasAnyUsers(); };
    lookup.authenticate = [users](const QString &login, const QString &password) -> std::optional<AppUserSession> {
        if (const auto record = users.build()->authenticate(login, password))
            return appUserSessionOf(*record);
        return std::nullopt;
    };
    return lookup;
}
