#pragma once

#include <QByteArray>
#include <QString>

// Hashes, MACs, random bytes and the password hash format of the program,
// all over OpenSSL's libcrypto.
namespace crypto {

QByteArray sha256(const QByteArray &data);
// 64 lower-case hexadecimal digits.
QString sha256Hex(const QByteArray &data);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
// Cryptographically secure random bytes; throws AppError when the generator fails.
QByteArray randomBytes(int count);

QByteArray base64Encode(const QByteArray &data);
// Unpadded, URL-safe alphabet.
QByteArray base64UrlEncode(const QByteArray &data);
// Accepts padded or unpadded input; returns false on characters outside the alphabet.
bool base64UrlDecode(const QByteArray &text, QByteArray &out);

// Compares in time independent of where the inputs differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

QByteArray pbkdf2Sha256(const QByteArray &secret, const QByteArray &salt, int iterations, int length = 32);
// PBKDF2 iterations run by this process so far: the hashing work of the
// logins, which must not depend on whether a login exists.
quint64 pbkdf2IterationsSoFar();

// Tagged PBKDF2-HMAC-SHA256 hash of a secret:
//   "pbkdf2-sha256$<iterations>$<salt, base64url>$<hash, base64url>"
// with a 16-byte random salt. The iteration count is read back from the tag,
// so old hashes keep verifying when the default grows.
inline constexpr int kDefaultPbkdf2Iterations = 600000;
QString hashSecret(const QString &secret, int iterations = kDefaultPbkdf2Iterations);
bool isHashedSecret(const QString &stored);
// False for anything that is not a well-formed tagged hash.
bool verifySecret(const QString &secret, const QString &stored);

} // namespace crypto
