/*
 * Checks an entered password against the stored one and keeps a flag that flips on success. The
 * check itself is static and touches no object state, so a worker can run it; the flag changes
 * only in the answer and in the two switching methods.
 */
#include "features/app_user_session/domain/admin_mode_service.h"

#include "core/async/ui_async.h"
#include "core/utils/crypto_utils.h"

AdminModeService::AdminModeService(QString storedPassword, QObject *parent)
    : QObject(parent), _storedPassword(std::move(storedPassword))
{
}

bool AdminModeService::passwordMatches(const QString &input) const
{
    return storedPasswordMatches(input, _storedPassword);
}

bool AdminModeService::storedPasswordMatches(const QString &input, const QString &storedPassword)
{
    // Comes first so that a blank input can never match a blank stored password.
    if (storedPassword.trimmed().isEmpty())
        return false;
    const QString entered = input.trimmed();
    if (crypto::isHashedSecret(storedPassword))
        return crypto::verifySecret(entered, storedPassword);
    return crypto::constantTimeEquals(entered.toUtf8(), storedPassword.toUtf8());
}

void AdminModeService::tryEnableWithPassword(const QString &input, std::function<void(bool)> done)
{
    // Copied so that the worker reads its own string and not a member of this object.
    const QString stored = _storedPassword;
    orvanta::async::runThen(
        this, [stored, input] { return storedPasswordMatches(input, stored); },
        [this, done](bool accepted) {
            if (accepted)
                enable();
            if (done)
                done(accepted);
        },
        [done](const QString &) {
            if (done)
                done(false);
        });
}

void AdminModeService::enable()
{
    // A repeated call returns here, which keeps changed() to real flips.
    if (_adminMode)
        return;
    _adminMode = true;
    emit changed();
}

void AdminModeService::disableAdminMode()
{
    if (!_adminMode)
        return;
    _adminMode = false;
    emit changed();
}
