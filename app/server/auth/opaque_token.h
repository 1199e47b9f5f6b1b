#pragma once

#include <QString>

// A new refresh token: 32 random bytes, base64url without padding (43
// characters). Also the building block of a generated signing secret.
QString generateOpaqueToken();

// What the server stores of a refresh token: SHA-256 of its UTF-8 bytes as
// 64 lower-case hex digits.
QString hashOpaqueToken(const QString &token);
