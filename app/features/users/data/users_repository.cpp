#include "features/users/data/users_repository.h"

#include "core/utils/app_error.h"
#include "shared/data/service_login.h"

QString UsersRepository::saveableLogin(const AppUserDraft &draft)
{
    // These failures carry neither a name nor a value: callers answer their
    // message alone.
    const QString login = draft.login.trimmed();
    if (login.isEmpty())
        throw AppError(QStringLiteral("login is required"), AppError::Kind::InvalidArgument);
    if (isReservedServiceLogin(login))
        throw AppError(QStringLiteral("login is reserved"), AppError::Kind::InvalidArgument);
    return login;
}

bool UsersRepository::namesNoStoredUser(const QString &trimmedLogin)
{
    return trimmedLogin.isEmpty() || isReservedServiceLogin(trimmedLogin);
}
