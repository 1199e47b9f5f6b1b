/*
 * Hashes and checks passwords, with the salt text placed in front of the password. The stored hash
 * itself tells verify which format to use: a tagged one goes to crypto::verifySecret, anything
 * else is compared with the old digest and reported as acceptedLegacy, so that the caller can
 * encode it anew. The iteration count is shared by the whole process and affects new hashes and
 * the decoy of spendVerification.
 */
#include "features/users/data/app_user_password_codec.h"

#include "core/utils/crypto_utils.h"

#include <atomic>
#include <mutex>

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
    // The order salt, then password must stay the same as in verify, or hashes already stored
    // would no longer match.
    e.hash = crypto::hashSecret(e.salt + password, iterations());
    return e;
}

AppUserPasswordCodec::Verdict AppUserPasswordCodec::verify(const QString &password,
                                                           const std::optional<QString> &storedHash,
                                                           const std::optional<QString> &storedSalt)
{
    // One missing value is enough to count as having no password, even if the other is present.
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
    // PBKDF2 needs at least one iteration, so 0 or -5 is stored as 1. This also keeps 0 free as
    // the "not built yet" mark in spendVerification.
    g_iterations = iterations < 1 ? 1 : iterations;
}

int AppUserPasswordCodec::iterations()
{
    return g_iterations;
}

void AppUserPasswordCodec::spendVerification(const QString &password)
{
    // A hash in the stored format at today's strength, of random bytes (no
    // secret has them as its hash, so nothing need be hashed to make it):
    // verifying against it costs what verifying a real one does.
    static std::mutex mutex;
    static QString decoy;
    static int decoyIterations = 0;
    QString hash;
    {
        std::lock_guard lock(mutex);
        // The decoy is kept between calls and rebuilt when the iteration count has changed, so its
        // cost follows that of new hashes. The initial 0 makes the first call build it.
        if (decoyIterations != iterations()) {
            decoyIterations = iterations();
            decoy = QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                        .arg(decoyIterations)
                        .arg(QString::fromLatin1(crypto::base64UrlEncode(crypto::randomBytes(16))),
                             QString::fromLatin1(crypto::base64UrlEncode(crypto::randomBytes(32))));
        }
        hash = decoy;
    }
    // Runs on the copy after the lock is released, so concurrent logins do not wait for each
    // other's slow hashing. The result is dropped because only the time spent matters.
    crypto::verifySecret(generateSalt() + password, hash);
}
