#pragma once

#include "features/user_settings/data/user_settings_repository.h"

class OrvantaApiClient;

// The caller's preferences through the server's /user-settings routes; the
// user id is ignored (the server takes the user from the token). It borrows
// the client.
class RemoteUserSettingsRepository final : public UserSettingsRepository {
public:
    explicit RemoteUserSettingsRepository(OrvantaApiClient &apiClient) : _apiClient(apiClient) {}

    UserUiConfig load(std::optional<qint64> userId = std::nullopt) override;
    void save(const UserUiConfig &config, std::optional<qint64> userId = std::nullopt) override;

private:
    OrvantaApiClient &_apiClient;
};
