/*
 * Serves reading and changing of UI preferences, which live in one of two places. A token for the
 * service manager, or one without a user id, works on the settings file; other callers work on
 * their own user_settings row. A first GET without a row copies the file's preferences into one,
 * so later changes to the file no longer reach that user.
 */
#include "server/routes/user_settings_router.h"

#include "server/http/json_http.h"
#include "server/server_context.h"
#include "server/server_time.h"

namespace {

// Reads the settings under the application root, not the value held by configHolder.
UserUiConfig fileUserUi(const ServerContext &context)
{
    return loadOrCreateAppRuntimeConfig(context.appRoot()).userUi;
}

// Tries the UPDATE first and inserts only when it touched no row; the transaction keeps both steps
// together.
void upsertUserRow(LocalDatabase &database, qint64 userId, const UserUiConfig &ui)
{
    const QString text = QString::fromUtf8(json::dumpCompact(ui.toJson()));
    database.transaction([&](LocalDatabase &tx) {
        const QString now = isoUtcNow();
        if (tx.rawUpdate(QStringLiteral("UPDATE user_settings SET ui_json = ?, updated_at = ? WHERE user_id = ?"),
                         {text, now, userId})
            == 0)
            tx.rawInsert(QStringLiteral("INSERT INTO user_settings (user_id, ui_json, updated_at) VALUES (?, ?, ?)"),
                         {userId, text, now});
    });
}

UserUiConfig loadUserRow(const ServerContext &context, qint64 userId)
{
    LocalDatabase &db = *context.databases().main;
    const SqlRows rows = db.rawQuery(QStringLiteral("SELECT ui_json FROM user_settings WHERE user_id = ?"), {userId});
    if (rows.isEmpty()) {
        const UserUiConfig ui = fileUserUi(context);
        upsertUserRow(db, userId, ui);
        return ui;
    }
    // A value that is not text, or is blank, gives default preferences, not the file's; the row
    // stays as it is.
    const QVariant value = rows.first().value(u"ui_json");
    if (value.typeId() != QMetaType::QString || value.toString().trimmed().isEmpty())
        return {};
    try {
        return UserUiConfig::fromJson(json::parse(value.toString()));
    } catch (const std::exception &) {
        // Text that does not parse gives defaults too, so a damaged row does not fail the request.
        return {};
    }
}

ApiResponse uiAnswer(const UserUiConfig &ui)
{
    Json body = Json::object();
    body["userUi"] = ui.toJson();
    return jsonResponse(body);
}

} // namespace

ApiRouter createUserSettingsRouter(ServerContext &context)
{
    ApiRouter router;

    router.get("/user-settings", RouteGuard::token, [&context](ApiRequest &request) {
        return withFailureMapping([&] {
            const JwtClaims &claims = request.jwtClaims();
            // The test for a missing sub also guards the dereference of claims.sub below.
            if (claims.isServiceManager || !claims.sub)
                return uiAnswer(fileUserUi(context));
            return uiAnswer(loadUserRow(context, *claims.sub));
        });
    });

    router.patch("/user-settings", RouteGuard::token, [&context](ApiRequest &request) {
        return withFailureMapping([&] {
            const Json body = readJsonBody(request);
            const auto it = body.find("userUi");
            // Takes both {"userUi": {...}} and the bare preferences object. A value that is no
            // object, such as {"userUi": null}, turns into default preferences instead of an
            // error.
            const Json &value = it != body.end() ? *it : body;
            const UserUiConfig ui = value.is_object() ? UserUiConfig::fromJson(value) : UserUiConfig{};
            const JwtClaims &claims = request.jwtClaims();
            if (claims.isServiceManager || !claims.sub) {
                AppRuntimeConfigChanges changes;
                changes.userUi = ui;
                context.persistRuntimeConfig(context.configHolder().current().copyWith(changes));
            } else {
                upsertUserRow(*context.databases().main, *claims.sub, ui);
            }
            return uiAnswer(ui);
        });
    });

    return router;
}
