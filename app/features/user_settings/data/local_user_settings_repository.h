#pragma once

#include "features/user_settings/data/user_settings_repository.h"

#include <QString>

class LocalDatabase;

// The preferences in the main database (borrowed) and in the settings file
// under the application root (empty: no settings file).
class LocalUserSettingsRepository final : public UserSettingsRepository {
public:
    LocalUserSettingsRepository(LocalDatabase &mainDatabase, const QString &applicationRoot);

    UserUiConfig load(std::optional<qint64> userId = std::nullopt) override;
    void save(const UserUiConfig &config, std::optional<qint64> userId = std::nullopt) override;

private:
    UserUiConfig filePreferences() const;
    static void upsertRow(LocalDatabase &db, qint64 userId, const UserUiConfig &config);

    LocalDatabase &_mainDatabase;
    QString _applicationRoot;
};
