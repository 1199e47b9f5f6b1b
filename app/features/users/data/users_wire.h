#pragma once

// JSON shapes of the stored users and the edit payload of a user as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "shared/data/json_holder.h"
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

// Answers of the /app-users routes.
JsonHolder usersAnyAnswerJson(bool hasAny);
// {"hasAny": true} only when the value is the truth value true.
bool usersAnyAnswerFromJson(const Json &answer);
JsonHolder usersListAnswerJson(const QList<AppUserRecord> &users);
// An absent or null "users" reads as no users.
QList<AppUserRecord> usersListAnswerFromJson(const Json &answer);
JsonHolder userAnswerJson(const AppUserRecord &user);
// The stored user of a login answer; none for the service manager or an
// answer without a user object.
std::optional<AppUserRecord> storedUserOfLoginAnswer(const Json &answer);

// Paths of the users' routes, below the API root.
namespace users_wire {
QString anyPath();
QString listPath();
QString userPath(qint64 id);
// The router's pattern of userPath.
QString userRoutePattern();

// The body of a save (appUserDraftToJson), and the saved user of its answer.
JsonHolder draftBody(const AppUserDraft &draft);
AppUserRecord savedUserFromAnswer(const Json &answer);
} // namespace users_wire
