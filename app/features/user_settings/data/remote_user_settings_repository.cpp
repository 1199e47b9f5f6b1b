/*
 * Reads and writes the preferences with one request each on the same path, leaving the JSON shape
 * to the wire functions. It keeps no copy of its own.
 */
#include "features/user_settings/data/remote_user_settings_repository.h"

#include "features/user_settings/data/user_settings_wire.h"
#include "shared/api/orvanta_api_client.h"

UserUiConfig RemoteUserSettingsRepository::load(std::optional<qint64>)
{
    return userSettingsFromJson(*_apiClient.getValue(user_settings_wire::path()));
}

void RemoteUserSettingsRepository::save(const UserUiConfig &config, std::optional<qint64>)
{
    _apiClient.patchValue(user_settings_wire::path(), userSettingsToJson(config));
}
