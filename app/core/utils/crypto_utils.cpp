/*
 * Wraps libcrypto's digest, MAC, random and key derivation calls in Qt types and builds the stored
 * secret format on top of them. hashSecret() draws a salt, derives a hash and joins tag, iteration
 * count, salt and hash with "$". verifySecret() splits that text again through parse(), repeats
 * the derivation with the stored parameters and compares the results. The functions keep no state
 * of their own except a process-wide atomic count of iterations.
 */
#include "core/utils/crypto_utils.h"

#include <atomic>

#include "core/utils/app_error.h"
#include "core/utils/crypto_library.h"

#include <QStringList>

namespace crypto {

namespace {
const QString kTag = QStringLiteral("pbkdf2-sha256");
}

QByteArray sha256(const QByteArray &data)
{
    QByteArray out(32, '\0');
    unsigned int len = 0;
    const CryptoLibrary &c = CryptoLibrary::get();
    c.EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char *>(out.data()), &len,
                 c.EVP_sha256(), nullptr);
    return out;
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(sha256(data).toHex());
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    QByteArray out(32, '\0');
    unsigned int len = 0;
    const CryptoLibrary &c = CryptoLibrary::get();
    c.HMAC(c.EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
           size_t(data.size()), reinterpret_cast<unsigned char *>(out.data()), &len);
    out.resize(int(len));
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    // RAND_bytes reports success with 1. A count of zero returns an empty array without loading
    // libcrypto.
    if (count > 0 && CryptoLibrary::get().RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw AppError::state(QStringLiteral("Не удалось получить случайные байты"));
    return out;
}

QByteArray base64Encode(const QByteArray &data)
{
    return data.toBase64();
}

QByteArray base64UrlEncode(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool base64UrlDecode(const QByteArray &text, QByteArray &out)
{
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // On a decoding error out keeps its former value.
    if (!result)
        return false;
    out = *result;
    return true;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Every byte is looked at whatever the first difference, so the time
    // tells nothing of where the two differ.
    const auto *x = reinterpret_cast<const unsigned char *>(a.constData());
    const auto *y = reinterpret_cast<const unsigned char *>(b.constData());
    // Differing bits gather here through OR and can't be cleared by later equal bytes: 0x41
    // against 0x43 leaves 0x02. volatile keeps the compiler from ending the loop early.
    volatile unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference = difference | (x[i] ^ y[i]);
    return difference == 0;
}

namespace {
std::atomic<quint64> g_pbkdf2Iterations{0};
}

quint64 pbkdf2IterationsSoFar()
{
    return g_pbkdf2Iterations.load();
}

QByteArray pbkdf2Sha256(const QByteArray &secret, const QByteArray &salt, int iterations, int length)
{
    // Counted before the derivation runs, so a call that then throws is included; a negative count
    // adds nothing.
    g_pbkdf2Iterations += quint64(iterations > 0 ? iterations : 0);
    QByteArray out(length, '\0');
    const CryptoLibrary &c = CryptoLibrary::get();
    if (c.PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                            reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations,
                            c.EVP_sha256(), length, reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw AppError::state(QStringLiteral("Не удалось вычислить хеш пароля"));
    return out;
}

QString hashSecret(const QString &secret, int iterations)
{
    const QByteArray salt = randomBytes(16);
    const QByteArray hash = pbkdf2Sha256(secret.toUtf8(), salt, iterations);
    // "$" is not in the base64url alphabet, so splitting on it yields exactly four parts. The
    // 16-byte salt takes 22 characters, the 32-byte hash 43.
    return kTag + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
           + QString::fromLatin1(base64UrlEncode(salt)) + QLatin1Char('$') + QString::fromLatin1(base64UrlEncode(hash));
}

namespace {
struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Checks tag, number and sizes before a value is used for hashing. On false, p may already be
// partly filled and must not be used.
bool parse(const QString &stored, Parsed &p)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kTag)
        return false;
    bool ok = false;
    p.iterations = parts[1].toInt(&ok);
    // The count comes from the stored text and sets how long verification runs, hence the upper
    // bound.
    if (!ok || p.iterations < 1 || p.iterations > 50000000)
        return false;
    if (!base64UrlDecode(parts[2].toLatin1(), p.salt) || !base64UrlDecode(parts[3].toLatin1(), p.hash))
        return false;
    return !p.salt.isEmpty() && p.hash.size() >= 16 && p.hash.size() <= 64;
}
} // namespace

bool isHashedSecret(const QString &stored)
{
    Parsed p;
    return parse(stored, p);
}

bool verifySecret(const QString &secret, const QString &stored)
{
    Parsed p;
    if (!parse(stored, p))
        return false;
    // Deriving as many bytes as the stored hash holds keeps the two lengths equal, so the
    // comparison reaches its byte loop for hashes of any accepted size.
    return constantTimeEquals(pbkdf2Sha256(secret.toUtf8(), p.salt, p.iterations, int(p.hash.size())), p.hash);
}

} // namespace crypto
