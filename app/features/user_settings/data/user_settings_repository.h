#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <QString>
#include <optional>

class LocalDatabase;
class OrvantaApiClient;

// Each user's interface preferences. A user with an id keeps them in its row
// of user_settings in the main database; the service manager (no id) keeps
// them in the settings file's userUi section, which also seeds the rows of
// users that have none yet. In remote mode the server applies the same rules
// and the user id is not sent: the server takes the user from the token.
//
// Synchronous; database, file and server failures reach the caller.
class UserSettingsRepository {
public:
    // Local form: the main database (borrowed) and the application root
    // (empty: no settings file).
    UserSettingsRepository(LocalDatabase &mainDatabase, const QString &applicationRoot);
    // Remote form: the API client (borrowed).
    explicit UserSettingsRepository(OrvantaApiClient &apiClient);

    UserUiConfig load(std::optional<qint64> userId = std::nullopt);
    void save(const UserUiConfig &config, std::optional<qint64> userId = std::nullopt);

private:
    UserUiConfig filePreferences() const;
    static void upsertRow(LocalDatabase &db, qint64 userId, const UserUiConfig &config);

    LocalDatabase *_mainDatabase = nullptr;
    QString _applicationRoot;
    OrvantaApiClient *_apiClient = nullptr;
};
