/*
 * Turns a token and its expiry into compact JSON bytes and reads single text members back,
 * treating malformed text as an absent value.
 */
#include "shared/api/access_token_file_codec.h"
#include "shared/data/json.h"

namespace access_token_file_codec {

QByteArray encode(const QString &token, const QString &expiresAt)
{
    Json obj = Json::object();
    obj["token"] = token;
    obj["expiresAt"] = expiresAt;
    return json::dumpCompact(obj);
}

std::optional<QString> textMember(const QByteArray &fileText, const char *key)
{
    // The last argument turns parse exceptions off, so broken text yields a discarded value
    // instead.
    const Json value = Json::parse(fileText.constBegin(), fileText.constEnd(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    const auto it = value.find(key);
    if (it == value.end() || !it->is_string())
        return std::nullopt;
    return it->get<QString>();
}

} // namespace access_token_file_codec
