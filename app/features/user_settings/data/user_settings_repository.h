#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <optional>

// Each user's interface preferences. A user with an id keeps them in its row
// of user_settings in the main database; the service manager (no id) keeps
// them in the settings file's userUi section, which also seeds the rows of
// users that have none yet. Remotely the server applies the same rules and
// the user id is not sent: the server takes the user from the token.
//
// Synchronous; database, file and server failures reach the caller.
class UserSettingsRepository {
public:
    virtual ~UserSettingsRepository() = default;

    virtual UserUiConfig load(std::optional<qint64> userId = std::nullopt) = 0;
    virtual void save(const UserUiConfig &config, std::optional<qint64> userId = std::nullopt) = 0;
};
