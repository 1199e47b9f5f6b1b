/*
 * Decides whether a login is reserved and whether a typed manager password matches.
 */
#include "shared/data/service_login.h"

#include "core/utils/crypto_utils.h"

bool isReservedServiceLogin(const QString &login)
{
    return login.trimmed().toLower() == QLatin1String(kReservedServiceLogin);
}

bool managerPasswordMatches(const QString &enteredPassword, const QString &configuredPassword)
{
    // Without this check an empty entry would equal an empty configured password.
    if (configuredPassword.trimmed().isEmpty())
        return false;
    if (crypto::isHashedSecret(configuredPassword))
        return crypto::verifySecret(enteredPassword, configuredPassword);
    return crypto::constantTimeEquals(enteredPassword.toUtf8(), configuredPassword.toUtf8());
}
