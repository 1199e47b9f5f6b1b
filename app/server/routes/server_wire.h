#pragma once

#include "shared/data/json_support.h"
#include "shared/services/app_user/app_user_draft.h"
#include "shared/services/app_user/app_user_record.h"
#include "shared/services/config/app_runtime_config.h"

#include <optional>

// The JSON shapes the server's own routes send and read: users, user drafts
// and the caller's working session.
namespace server_wire {

Json userToJson(const AppUserRecord &record);
// The service manager as the authentication routes show it.
Json serviceManagerUserJson();
// Ill-typed keys and list elements that are not JSON integers are type
// failures (answered 500).
AppUserDraft draftFromJson(const Json &body, std::optional<qint64> id);
Json sessionToJson(const AppRuntimeConfig &config);

} // namespace server_wire
