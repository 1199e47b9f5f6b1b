/*
 * Wraps preferences in a "userUi" object and unwraps them again. Answers must carry that key to be
 * read, while request bodies may also be the bare preferences.
 */
#include "features/user_settings/data/user_settings_wire.h"
#include "shared/data/json.h"

JsonHolder userSettingsToJson(const UserUiConfig &config)
{
    Json body = Json::object();
    body["userUi"] = config.toJson();
    return body;
}

UserUiConfig userSettingsFromJson(const Json &answer)
{
    const auto it = answer.find("userUi");
    return it == answer.end() ? UserUiConfig() : UserUiConfig::fromJson(*it);
}

UserUiConfig userSettingsFromRequestBody(const Json &body)
{
    const auto it = body.find("userUi");
    // The presence of the key decides, not its value: {"userUi": null} selects the null and ends
    // in the defaults, without falling back to the body.
    const Json &value = it != body.end() ? *it : body;
    return value.is_object() ? UserUiConfig::fromJson(value) : UserUiConfig{};
}

namespace user_settings_wire {

QString path()
{
    return QStringLiteral("/user-settings");
}

} // namespace user_settings_wire
