/*
 * Chooses between two stores by whether a user id is given: without one, load and save work on the
 * settings file under the application root; with one, on that user's row in user_settings. The
 * first load of a user without a row copies the file's preferences into a new row. From then on
 * the row alone answers for that user, and later changes to the file do not reach it.
 */
#include "features/user_settings/data/local_user_settings_repository.h"
#include "shared/services/config/user_ui_config_codec.h"

#include "core/database/local_database.h"

#include <QDateTime>

LocalUserSettingsRepository::LocalUserSettingsRepository(LocalDatabase &mainDatabase, const QString &applicationRoot)
    : _mainDatabase(mainDatabase), _applicationRoot(applicationRoot.trimmed())
{
}

UserUiConfig LocalUserSettingsRepository::filePreferences() const
{
    if (_applicationRoot.isEmpty())
        return {};
    return loadOrCreateAppRuntimeConfig(_applicationRoot).userUi;
}

void LocalUserSettingsRepository::upsertRow(LocalDatabase &db, qint64 userId, const UserUiConfig &config)
{
    const QString uiJson = user_ui_config_codec::text(config);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // The update runs first and its count picks the branch: 0 changed rows means the user has no
    // row yet, so one is inserted. Both statements share one transaction and one timestamp.
    db.transaction([&](LocalDatabase &tx) {
        const qint64 changed = tx.rawUpdate(
            QStringLiteral("UPDATE user_settings SET ui_json = ?, updated_at = ? WHERE user_id = ?"),
            {uiJson, now, userId});
        if (changed == 0)
            tx.rawInsert(QStringLiteral("INSERT INTO user_settings (user_id, ui_json, updated_at) VALUES (?, ?, ?)"),
                         {userId, uiJson, now});
    });
}

UserUiConfig LocalUserSettingsRepository::load(std::optional<qint64> userId)
{
    if (!userId)
        return filePreferences();

    const SqlRows rows = _mainDatabase.rawQuery(
        QStringLiteral("SELECT ui_json FROM user_settings WHERE user_id = ?"), {*userId});
    if (rows.isEmpty()) {
        const UserUiConfig seeded = filePreferences();
        upsertRow(_mainDatabase, *userId, seeded);
        return seeded;
    }
    const QVariant value = rows.first().value("ui_json");
    // A NULL or non-text value gives the defaults, not the file's preferences, and the row is left
    // as it is. Seeding from the file happens only when the row is missing.
    if (value.typeId() != QMetaType::QString)
        return {};
    return user_ui_config_codec::fromText(value.toString());
}

void LocalUserSettingsRepository::save(const UserUiConfig &config, std::optional<qint64> userId)
{
    if (!userId) {
        if (_applicationRoot.isEmpty())
            return;
        // The current settings are read first because the file is saved as a whole: only userUi is
        // set in the changes, so the other sections are carried over from what was read.
        const AppRuntimeConfig current = loadOrCreateAppRuntimeConfig(_applicationRoot);
        AppRuntimeConfigChanges changes;
        changes.userUi = config;
        saveAppRuntimeConfig(_applicationRoot, current.copyWith(changes));
        return;
    }
    upsertRow(_mainDatabase, *userId, config);
}
