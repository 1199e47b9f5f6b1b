#pragma once

// The token file's text: one compact JSON object {"token", "expiresAt"}.

#include <QByteArray>
#include <QString>
#include <optional>

namespace access_token_file_codec {

QByteArray encode(const QString &token, const QString &expiresAt);
// The text member `key`; none when the text is no JSON object or the member
// is missing or holds no text.
std::optional<QString> textMember(const QByteArray &fileText, const char *key);

} // namespace access_token_file_codec
