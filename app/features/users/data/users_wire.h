#pragma once

// JSON shapes of the stored users and the edit payload of a user as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "shared/data/json_support.h"
#include "features/users/data/app_user_draft.h"
#include "features/users/data/app_user_record.h"

#include <QList>
#include <optional>

AppUserRecord appUserRecordFromJson(const Json &json);
Json appUserRecordToJson(const AppUserRecord &record);
QList<AppUserRecord> appUserRecordsFromJsonList(const Json &list);
Json appUserDraftToJson(const AppUserDraft &draft);
// The id travels in the route's path, not in the object.
AppUserDraft appUserDraftFromJson(const Json &json, std::optional<qint64> id = std::nullopt);
