#pragma once

#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"
#include "shared/services/config/app_runtime_config.h"

// The caller's working session as the server sends it: year, storage root,
// report level, the storages and the client section the server holds.
Json sessionToJson(const AppRuntimeConfig &config);

// The desktop program's runtime settings from a session answer and its own
// settings: the answer gives year, storage root, report level and storages
// (its own storages stay when the answer has none usable); logs, AI review,
// server and client sections, the update key and the admin-mode password are
// the program's own; the reference-data key, recent logins, UI preferences
// and the manager password are blank, since they belong to the server side.
AppRuntimeConfig sessionFromJson(const Json &answer, const AppRuntimeConfig &base);

// What the authentication routes show of the service manager, who is no
// stored user; stored users travel as appUserRecordToJson writes them.
Json serviceManagerUserJson();

// The answers of the authentication routes: {"user"} of /auth/me, the
// tokens of a login or refresh, and {"error"} of a refused login.
Json authMeAnswer(const Json &user);
// A user's JSON with "isServiceManager" set.
Json withServiceManagerFlag(Json user, bool isServiceManager);
Json tokenAnswer(const QString &accessToken, qint64 expiresIn, const Json &user);
JsonHolder refusalAnswer(const QString &text);

// A login body: "login" trimmed and "password", each a text when present.
struct LoginRequest {
    QString login;
    QString password;
};
LoginRequest loginRequestFromBody(const Json &body);

// GET /session/years: {"years": [<year>, …]} in ascending order.
JsonHolder sessionYearsToJson(const QList<int> &years);
QList<int> sessionYearsFromJson(const Json &json);

// The answers above in holders, for the routes, which build no JSON
// themselves.
namespace session_wire {
JsonHolder sessionAnswer(const AppRuntimeConfig &config);
} // namespace session_wire
