#pragma once

// JSON of the /user-settings routes: {"userUi": {...}} both ways.

#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"
#include "shared/services/config/app_runtime_config.h"

JsonHolder userSettingsToJson(const UserUiConfig &config);
// An answer without "userUi" reads as the defaults.
UserUiConfig userSettingsFromJson(const Json &answer);
// A request body: the "userUi" object, or the body itself when it has no
// such key; a value that is no object gives the defaults.
UserUiConfig userSettingsFromRequestBody(const Json &body);

namespace user_settings_wire {
QString path();
} // namespace user_settings_wire
