#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <QString>

// A user's interface preferences as the user_settings table stores them
// (column ui_json).
namespace user_ui_config_codec {

// Compact JSON text.
QString text(const UserUiConfig &config);
// The stored text read back; a blank text or one that is no JSON reads as
// the defaults.
UserUiConfig fromText(const QString &text);

} // namespace user_ui_config_codec
