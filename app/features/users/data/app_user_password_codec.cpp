#include "features/users/data/app_user_password_codec.h"

#include "core/utils/crypto_utils.h"

#include <atomic>

namespace {
std::atomic<int> g_iterations{crypto::kDefaultPbkdf2Iterations};
}

QString AppUserPasswordCodec::generateSalt()
{
    // base64url of 16 bytes is 22 characters; the padding makes it 24.
    return QString::fromLatin1(crypto::base64UrlEncode(crypto::randomBytes(16))) + QStringLiteral("==");
}

QString AppUserPasswordCodec::legacyHash(const QString &password, const QString &salt)
{
    return crypto::sha256Hex((salt + password).toUtf8());
}

AppUserPasswordCodec::Encoded AppUserPasswordCodec::encode(const QString &password)
{
    Encoded e;
    e.salt = generateSalt();
    e.hash = crypto::hashSecret(e.salt + password, iterations());
    return e;
}

AppUserPasswordCodec::Verdict AppUserPasswordCodec::verify(const QString &password,
                                                           const std::optional<QString> &storedHash,
                                                           const std::optional<QString> &storedSalt)
{
    if (!storedHash || !storedSalt)
        return password.isEmpty() ? Verdict::accepted : Verdict::rejected;
    if (crypto::isHashedSecret(*storedHash))
        return crypto::verifySecret(*storedSalt + password, *storedHash) ? Verdict::accepted : Verdict::rejected;
    const QByteArray expected = storedHash->toLatin1();
    const QByteArray actual = legacyHash(password, *storedSalt).toLatin1();
    return crypto::constantTimeEquals(actual, expected) ? Verdict::acceptedLegacy : Verdict::rejected;
}

void AppUserPasswordCodec::setIterations(int iterations)
{
    g_iterations = iterations < 1 ? 1 : iterations;
}

int AppUserPasswordCodec::iterations()
{
    return g_iterations;
}
