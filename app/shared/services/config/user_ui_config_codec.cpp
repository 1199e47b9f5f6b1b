/*
 * Converts interface preferences to compact JSON text and back, falling back to defaults for
 * unusable text.
 */
#include "shared/services/config/user_ui_config_codec.h"
#include "shared/data/json.h"

namespace user_ui_config_codec {

QString text(const UserUiConfig &config)
{
    return QString::fromUtf8(json::dumpCompact(config.toJson()));
}

UserUiConfig fromText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    // The false turns parse exceptions off; malformed text yields a discarded value instead.
    const Json parsed = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (parsed.is_discarded())
        return {};
    return UserUiConfig::fromJson(parsed);
}

} // namespace user_ui_config_codec
