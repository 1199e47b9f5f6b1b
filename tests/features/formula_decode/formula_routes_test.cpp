/*
 * Exercises the formula decode route over HTTP against a test server whose root holds a fixture
 * year. The first test runs a table of requests through different logins and malformed bodies. The
 * second follows a successful answer, first as raw JSON and then through the desktop's client and
 * decoder, and ends with a refusal travelling back as an exception. Each test gets its own server,
 * so users added in one do not exist in the other.
 */
#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_api_client.h"
#include "features/formula_decode/data/remote_formula_decoder.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

HttpTestServer::Options withFixtureYear()
{
    HttpTestServer::Options options;
    // The callback receives the server's root and builds the year under database/2025 inside it.
    options.prepareRoot = [](const QString &root) {
        FixtureYear year = FixtureYear::create(root + QStringLiteral("/database/2025"));
        // Closes the test's own connections, so the files are handed to the server with none of
        // them left open.
        year.close();
    };
    return options;
}

class FormulaRoutesTest : public ::testing::Test {
protected:
    HttpTestServer server{withFixtureYear()};
};

std::string body(const char *json)
{
    return std::string(json);
}

} // namespace

TEST_F(FormulaRoutesTest, RightsAndRequestRules)
{
    server.addUser(QStringLiteral("ivanov"), QStringLiteral("pw"));
    server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    const auto user = HttpTestServer::bearer(server.login(QStringLiteral("ivanov"), QStringLiteral("pw")));
    const auto boss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    const auto manager = HttpTestServer::bearer(server.loginAsManager());
    const std::string path = "/api/v1/formula/decode";
    // Has spaces around the number and no controlKind, and is still accepted: the kind may be left
    // out.
    const std::string number = body(R"({"referenceText":" 12 "})");
    // Kinds are matched with regard to case, so Direct is refused. The refusal quotes the value
    // untrimmed, which is why its text has two spaces before odd: one from the message and one
    // from the value.
    runHttpCases(server, {
        {"no token", "POST", path, {}, number, 401, ""},
        {"plain user", "POST", path, user, number, 200, ""},
        {"supervisor", "POST", path, boss, number, 200, ""},
        {"service manager", "POST", path, manager, number, 200, ""},
        {"blank reference", "POST", path, user, body(R"({"referenceText":"  "})"), 400,
         R"({"error":"referenceText is required"})"},
        {"absent reference", "POST", path, user, body("{}"), 400, R"({"error":"referenceText is required"})"},
        {"kind in another case", "POST", path, user, body(R"({"referenceText":"12","controlKind":"Direct"})"), 400,
         R"({"error":"Unknown controlKind: Direct"})"},
        {"kind kept as received", "POST", path, user, body(R"({"referenceText":"12","controlKind":" odd "})"), 400,
         R"({"error":"Unknown controlKind:  odd "})"},
        {"body not an object", "POST", path, user, body("[1]"), 400, ""},
        {"reference not a text", "POST", path, user, body(R"({"referenceText":5})"), 400,
         R"({"error":"referenceText: ожидается строка"})"},
    });
}

TEST_F(FormulaRoutesTest, DecodesOnTheCallersYear)
{
    const auto manager = HttpTestServer::bearer(server.loginAsManager());
    // Spaces around a known kind are tolerated, unlike a change of case.
    const auto number = server.request("POST", "/api/v1/formula/decode", manager,
                                       R"({"referenceText":"12","controlKind":" direct "})");
    ASSERT_EQ(number.status, 200) << number.body;
    const JsonValue answer = number.answer();
    EXPECT_EQ(answer["referenceText"], "12");
    // A bare number is decoded as a constant; just the prefix is compared.
    EXPECT_TRUE(QString::fromStdString(answer["decodeText"].get<std::string>()).startsWith(QStringLiteral("Константа: ")));

    // The desktop's remote decoder reads the same answer.
    QTemporaryDir clientRoot;
    OrvantaApiClient client(QStringLiteral("http://127.0.0.1:%1").arg(server.port()), clientRoot.path());
    // The route answers 401 without a token, so the client has to log in before the decoder is
    // used.
    client.loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    RemoteFormulaDecoder decoder(client);
    // Form Ф777 does not exist, yet this is an ordinary answer with an explanation in decodeText,
    // not an exception.
    const FormulaDecodeResult missing =
        decoder.decode({QStringLiteral("Ф777Т1000С1Г3"), FormulaDecodeControlKind::direct, {}, {}});
    EXPECT_EQ(missing.referenceText, QStringLiteral("Ф777Т1000С1Г3"));
    EXPECT_FALSE(missing.decodeText.isEmpty()) << "a form that does not exist is told inside the text";
    // The reference names just a row and a column; form Ф11 and table (1000) come from the
    // request's defaults.
    const FormulaDecodeResult known = decoder.decode(
        {QStringLiteral("С1Г3"), FormulaDecodeControlKind::intraTable, QStringLiteral("Ф11"), QStringLiteral("(1000)")});
    EXPECT_NE(known.normalizedReferenceText, QStringLiteral("С1Г3")) << "the context was put in";

    // The server's refusal reaches the caller as it came.
    try {
        // The blank text is sent on to the server, so the 400 and its body come from the route
        // itself.
        decoder.decode({QStringLiteral("  "), FormulaDecodeControlKind::direct, {}, {}});
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        EXPECT_EQ(e.statusCode(), 400);
        // The body is written out as text and parsed again so that both sides are JsonValue and
        // compare by content.
        EXPECT_EQ(JsonValue::parse(json::dumpCompact(e.responseBody()).toStdString()),
                  JsonValue::object({{"error", "referenceText is required"}}));
    }
}
