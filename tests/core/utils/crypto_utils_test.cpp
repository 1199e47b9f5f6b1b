/*
 * Checks the digest, key derivation, Base64url, secret hashing and comparison helpers against
 * known vectors and malformed input. Hashing and verifying are tested as a pair, since the stored
 * text carries what verification needs.
 */
#include "core/utils/crypto_utils.h"

#include <gtest/gtest.h>

TEST(Crypto, KnownDigests)
{
    EXPECT_EQ(crypto::sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // RFC 4231 test case 2.
    EXPECT_EQ(crypto::hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
    // RFC 7914 PBKDF2-HMAC-SHA256 vector (passwd / salt, 1 iteration, 64 bytes).
    EXPECT_EQ(crypto::pbkdf2Sha256("passwd", "salt", 1, 64).toHex().left(32), QByteArray("554dd37fe6a9693b2cee02541a3cf978"));
}

TEST(Crypto, Base64Url)
{
    struct Case { QByteArray raw; QByteArray encoded; };
    // The encoding has no padding, so `f` gives `Zg`. The bytes FB FF give `-_8`, which uses both
    // characters that differ from ordinary Base64, where the text would be `+/8=`.
    const Case cases[] = {{"", ""}, {"f", "Zg"}, {"\xfb\xff", "-_8"}, {"foobar", "Zm9vYmFy"}};
    for (const auto &c : cases) {
        EXPECT_EQ(crypto::base64UrlEncode(c.raw), c.encoded);
        QByteArray back;
        ASSERT_TRUE(crypto::base64UrlDecode(c.encoded, back));
        EXPECT_EQ(back, c.raw);
    }
    QByteArray out;
    // `+` and `/` belong to the ordinary alphabet and are refused, not translated.
    EXPECT_FALSE(crypto::base64UrlDecode("a+b/", out));
}

TEST(Crypto, TaggedSecretHash)
{
    const QString h = crypto::hashSecret(QStringLiteral("пароль"), 1000);
    EXPECT_TRUE(h.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_TRUE(crypto::isHashedSecret(h));
    EXPECT_TRUE(crypto::verifySecret(QStringLiteral("пароль"), h));
    EXPECT_FALSE(crypto::verifySecret(QStringLiteral("Пароль"), h));
    // A fresh salt makes equal secrets hash to different texts, so stored hashes must be checked
    // with `verifySecret`, never by comparing strings.
    EXPECT_NE(h, crypto::hashSecret(QStringLiteral("пароль"), 1000)); // salted
    // Malformed hashes are rejected, including a count that is not a number or is zero. The stored
    // text `plain` must not verify even though it equals the secret.
    for (const QString &bad : {QString(), QStringLiteral("plain"), QStringLiteral("pbkdf2-sha256$x$a$b"),
                               QStringLiteral("pbkdf2-sha256$0$AAAA$AAAAAAAAAAAAAAAAAAAAAA")}) {
        EXPECT_FALSE(crypto::isHashedSecret(bad)) << bad.toStdString();
        EXPECT_FALSE(crypto::verifySecret(QStringLiteral("plain"), bad));
    }
}

TEST(Crypto, ConstantTimeEquals)
{
    // The differences sit in the first byte, the last byte, the length and after a NUL. The
    // explicit length 3 keeps the bytes beyond that NUL in the array.
    const struct {
        QByteArray a, b;
        bool equal;
    } cases[] = {
        {"", "", true},          {"abc", "abc", true},   {"abc", "xbc", false}, {"abc", "abx", false},
        {"abc", "ab", false},    {"", "a", false},       {QByteArray(64, '\0'), QByteArray(64, '\0'), true},
        {QByteArray("a\0b", 3), QByteArray("a\0c", 3), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(crypto::constantTimeEquals(c.a, c.b), c.equal) << c.a.toHex().constData() << " " << c.b.toHex().constData();
}
