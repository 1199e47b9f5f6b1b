/*
 * Checks the three pieces that keep a login alive: signed access tokens, random opaque tokens with
 * their hash, and the refresh cookie's headers and parsing. The current time is passed to the
 * token checks as a plain number of seconds, so no test depends on the clock. signedToken() signs
 * arbitrary payload text, which lets the tests present correctly signed tokens whose content the
 * service would not issue itself.
 */
#include "server/auth/jwt_service.h"
#include "server/auth/opaque_token.h"
#include "server/auth/refresh_cookie.h"

#include "core/utils/crypto_utils.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

namespace {

const QString kSecret = QStringLiteral("test-secret-0123456789");

// Computed with Python's hmac and base64 modules from the same secret and the
// compact payload {"sub":5,"login":"ivanov","userType":"supervisor",
// "isServiceManager":false,"iat":4102444000,"exp":4102445800}.
const char kStandardToken[] =
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJzdWIiOjUsImxvZ2luIjoiaXZhbm92IiwidXNlclR5cGUiOiJzdXBlcnZpc29yIiwiaXNTZXJ2aWNlTWFuYWdlciI6ZmFsc2UsImlhdCI6NDEwMjQ0NDAwMCwiZXhwIjo0MTAyNDQ1ODAwfQ."
    "Ozw53yRGMIXqvqgwTcvfz1DxNBBc0GrtPr4blPlROaE";

// A token over any payload text, signed as the server signs.
QByteArray signedToken(const QByteArray &payload, const QString &secret = kSecret)
{
    // The signature covers the encoded text, so header and payload must be joined by the dot
    // before signing. A different secret gives a token of the right shape that must still fail.
    const QByteArray input = crypto::base64UrlEncode("{\"alg\":\"HS256\",\"typ\":\"JWT\"}") + '.'
                             + crypto::base64UrlEncode(payload);
    return input + '.' + crypto::base64UrlEncode(crypto::hmacSha256(secret.toUtf8(), input));
}

} // namespace

TEST(JwtServiceTest, StandardHs256TokenVerifiesAndIssuedTokenMatchesIt)
{
    const JwtService jwt(kSecret);
    const auto claims = jwt.verifyAccessToken(QByteArray(kStandardToken), 4102444000);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->sub, 5);
    EXPECT_EQ(claims->login, QStringLiteral("ivanov"));
    EXPECT_EQ(claims->userType, AppUserType::supervisor);
    EXPECT_FALSE(claims->isServiceManager);

    // Compared as whole text, so key order, compact JSON and lifetime all count: issued at
    // 4102444000, it expires 1800 seconds later, at 4102445800.
    EXPECT_EQ(jwt.issueAccessTokenAt(5, QStringLiteral("ivanov"), AppUserType::supervisor, false, 4102444000),
              QString::fromLatin1(kStandardToken));
    EXPECT_FALSE(JwtService(QStringLiteral("other-secret")).verifyAccessToken(QByteArray(kStandardToken), 4102444000));
}

// Without a subject the "sub" key is left out of the payload, not written as null, and reads back
// as nullopt.
TEST(JwtServiceTest, ServiceManagerTokenHasNoSubject)
{
    const JwtService jwt(kSecret);
    const QString token = jwt.issueAccessTokenAt(std::nullopt, QStringLiteral("manager"), AppUserType::supervisor,
                                                 true, 1000);
    QByteArray payload;
    ASSERT_TRUE(crypto::base64UrlDecode(token.toLatin1().split('.').at(1), payload));
    EXPECT_EQ(payload, QByteArray(R"({"login":"manager","userType":"supervisor","isServiceManager":true,"iat":1000,"exp":2800})"));
    // Issued at 1000 with 1800 seconds to live, the token expires at 2800, so 2799 is the last
    // second at which it passes.
    const auto claims = jwt.verifyAccessToken(token.toLatin1(), 2799);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->sub, std::nullopt);
    EXPECT_TRUE(claims->isServiceManager);
}

TEST(JwtServiceTest, VerificationCases)
{
    const JwtService jwt(kSecret);
    const qint64 now = 5000;
    QByteArray lastCharChanged = signedToken(R"({"login":"a","exp":6000})");
    // The 43rd signature character holds only 4 bits of the digest and 2 spare ones. Where the
    // swap is from A to B, just a spare bit changes, and a lenient decoder would give back the
    // same bytes; the token must be refused even then.
    lastCharChanged.back() = lastCharChanged.back() == 'A' ? 'B' : 'A';

    // sub and type are compared only for accepted tokens; in the refused rows they are mere
    // fillers.
    struct Case {
        const char *name;
        QByteArray token;
        bool accepted;
        std::optional<qint64> sub;
        AppUserType type;
    };
    // Checked at 5000, a token passes only if exp is greater: 5001 passes, while 5000.9 is cut to
    // 5000 and fails. A bad exp, login or isServiceManager refuses the token. An unknown userType
    // text only falls back to the plain user, but a number there refuses. An unusable sub merely
    // leaves the subject empty, and 7.8 is cut to 7.
    const Case cases[] = {
        {"exp equal to now", signedToken(R"({"login":"a","exp":5000})"), false, {}, AppUserType::user},
        {"exp one second later", signedToken(R"({"login":"a","exp":5001})"), true, {}, AppUserType::user},
        {"fractional exp cut", signedToken(R"({"login":"a","exp":5000.9})"), false, {}, AppUserType::user},
        {"exp missing", signedToken(R"({"login":"a"})"), false, {}, AppUserType::user},
        {"exp a text", signedToken(R"({"login":"a","exp":"6000"})"), false, {}, AppUserType::user},
        {"last signature character changed", lastCharChanged, false, {}, AppUserType::user},
        {"four parts", signedToken(R"({"login":"a","exp":6000})") + ".x", false, {}, AppUserType::user},
        {"two parts", "abc.def", false, {}, AppUserType::user},
        {"payload an array", signedToken(R"([1,2])"), false, {}, AppUserType::user},
        {"payload not JSON", signedToken("nope"), false, {}, AppUserType::user},
        {"login missing", signedToken(R"({"exp":6000})"), false, {}, AppUserType::user},
        {"login empty", signedToken(R"({"login":"","exp":6000})"), false, {}, AppUserType::user},
        {"login a number", signedToken(R"({"login":5,"exp":6000})"), false, {}, AppUserType::user},
        {"isServiceManager a text", signedToken(R"({"login":"a","isServiceManager":"yes","exp":6000})"), false, {},
         AppUserType::user},
        {"userType a number", signedToken(R"({"login":"a","userType":1,"exp":6000})"), false, {}, AppUserType::user},
        {"userType admin", signedToken(R"({"login":"a","userType":"admin","exp":6000})"), true, {},
         AppUserType::user},
        {"userType supervisor", signedToken(R"({"login":"a","userType":"supervisor","exp":6000})"), true, {},
         AppUserType::supervisor},
        {"sub a text", signedToken(R"({"sub":"5","login":"a","exp":6000})"), true, {}, AppUserType::user},
        {"sub a real", signedToken(R"({"sub":7.8,"login":"a","exp":6000})"), true, 7, AppUserType::user},
        // Reals beyond the range of an integer are no integers, not undefined ones.
        {"exp far in the future", signedToken(R"({"login":"a","exp":1e300})"), true, {}, AppUserType::user},
        {"exp far in the past", signedToken(R"({"login":"a","exp":-1e300})"), false, {}, AppUserType::user},
        {"exp beyond a double", signedToken(R"({"login":"a","exp":1e999})"), false, {}, AppUserType::user},
        {"sub far out of range", signedToken(R"({"sub":1e300,"login":"a","exp":6000})"), true, {}, AppUserType::user},
        {"other secret", signedToken(R"({"login":"a","exp":6000})", QStringLiteral("x")), false, {},
         AppUserType::user},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto claims = jwt.verifyAccessToken(c.token, now);
        // ASSERT ends the whole test at the first wrong verdict, so later rows are not run; the
        // trace names the row.
        ASSERT_EQ(claims.has_value(), c.accepted);
        if (claims) {
            EXPECT_EQ(claims->sub, c.sub);
            EXPECT_EQ(claims->userType, c.type);
        }
    }
}

TEST(OpaqueTokenTest, TokensAreRandomBase64UrlAndHashedAsHex)
{
    const QString a = generateOpaqueToken();
    const QString b = generateOpaqueToken();
    // 32 bytes take 43 base64url characters once the padding is left off.
    EXPECT_EQ(a.size(), 43);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QLatin1Char('=')) || a.contains(QLatin1Char('+')) || a.contains(QLatin1Char('/')));
    // The well-known SHA-256 value of "abc", in lowercase hex.
    EXPECT_EQ(hashOpaqueToken(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(RefreshCookieTest, HeadersAndReading)
{
    // 15552000 seconds are 180 days. The clearing header repeats the same path, because a browser
    // treats a cookie with another path as a different one and would keep the original.
    EXPECT_EQ(refreshSetCookieHeader(QStringLiteral("tok")),
              QStringLiteral("orvanta_refresh=tok; HttpOnly; Path=/api/v1/auth; Max-Age=15552000; SameSite=Lax"));
    EXPECT_EQ(refreshClearCookieHeader(),
              QStringLiteral("orvanta_refresh=; HttpOnly; Path=/api/v1/auth; Max-Age=0; SameSite=Lax"));

    // The name must match as a whole, so a longer name that ends in it is passed over and the
    // search goes on. Spaces around a pair are dropped. A cookie that is present but empty gives
    // an empty string, which differs from nullopt for no cookie.
    const std::pair<std::string, std::optional<QString>> cases[] = {
        {"", std::nullopt},
        {"a=1; orvanta_refresh=tok; b=2", QStringLiteral("tok")},
        {"orvanta_refresh=", QString()},
        {"my_orvanta_refresh=x", std::nullopt},
        {"x_orvanta_refresh=x;  orvanta_refresh=second ", QStringLiteral("second")},
        {"other=1", std::nullopt},
    };
    for (const auto &[header, expected] : cases) {
        SCOPED_TRACE(header);
        EXPECT_EQ(readRefreshCookie(header), expected);
    }
}

// A token verified once is known again by its bytes: its expiry still holds
// at every later check, and nothing near it passes for it.
TEST(JwtServiceTest, AKnownTokenStillExpiresAndOnlyItsExactBytesPass)
{
    // One service object serves all the checks up to the near misses, and the order matters: the
    // token has to be accepted once before the later calls can meet it as known.
    const JwtService jwt(kSecret);
    const QByteArray token = signedToken(R"({"sub":7,"login":"a","exp":6000})");
    ASSERT_TRUE(jwt.verifyAccessToken(token, 5000));
    ASSERT_TRUE(jwt.verifyAccessToken(token, 5999));
    EXPECT_EQ(jwt.verifyAccessToken(token, 5999)->sub, 7);
    EXPECT_FALSE(jwt.verifyAccessToken(token, 6000));
    EXPECT_FALSE(jwt.verifyAccessToken(token, 7000));
    EXPECT_TRUE(jwt.verifyAccessToken(token, 4000)) << "an earlier clock, as a test may pass";

    QByteArray otherSignature = token;
    otherSignature.back() = otherSignature.back() == 'A' ? 'B' : 'A';
    // In turn: last character changed, one added, one cut off, a space in front, and the same
    // payload signed with another secret.
    const QByteArray cases[] = {otherSignature, token + "A", token.left(token.size() - 1), " " + token,
                                signedToken(R"({"sub":7,"login":"a","exp":6000})", QStringLiteral("other-secret-0123"))};
    for (const QByteArray &near : cases)
        EXPECT_FALSE(jwt.verifyAccessToken(near, 5000)) << near.toStdString();
    // What one service has accepted means nothing to a service with another secret.
    EXPECT_FALSE(JwtService(QStringLiteral("other-secret-0123")).verifyAccessToken(token, 5000));

    // An expired token verified first is refused from then on as well.
    const QByteArray old = signedToken(R"({"login":"b","exp":100})");
    EXPECT_FALSE(jwt.verifyAccessToken(old, 5000));
    EXPECT_FALSE(jwt.verifyAccessToken(old, 5000));
    // The refusal is not tied to the bytes either: at 99, one second before its expiry, the same
    // token passes.
    EXPECT_TRUE(jwt.verifyAccessToken(old, 99));
}
