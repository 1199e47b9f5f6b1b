/*
 * Sends formula references through the decoder to a fake server, then checks the request body and
 * the result read from the answer. The fixture logs the client in before each test, and the
 * decoder works through that same client.
 */
#include "shared/api/remote_formula_decoder.h"
#include "shared/data/json.h"

#include "fake_orvanta_server.h"
#include "shared/api/orvanta_api_client.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class RemoteFormulaDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { client.login("anna", "secret"); }

    // Order matters: the client is built from the server's address and the directory, and the
    // decoder from the client.
    FakeOrvantaServer server;
    QTemporaryDir root;
    OrvantaApiClient client{QString::fromStdString(server.url()), root.path()};
    RemoteFormulaDecoder decoder{client};
};

TEST_F(RemoteFormulaDecoderTest, SendsKindAndOnlyTheDefaultsGiven)
{
    using json = FakeOrvantaServer::json;
    // An unset default leaves its key out of the body, while an empty but present one is sent as
    // "", as the third case shows.
    const struct {
        FormulaDecodeRequest request;
        const char *body;
    } cases[] = {
        {{"Ф30Т[1000]СТР[1]", FormulaDecodeControlKind::direct, std::nullopt, std::nullopt},
         R"({"referenceText":"Ф30Т[1000]СТР[1]","controlKind":"direct"})"},
        {{"СТР[1]", FormulaDecodeControlKind::intraTable, QStringLiteral("Ф30"), QStringLiteral("(1000)")},
         R"x({"referenceText":"СТР[1]","controlKind":"intraTable","defaultFormName":"Ф30","defaultTableName":"(1000)"})x"},
        {{"Т[2000]", FormulaDecodeControlKind::interTable, QString(), std::nullopt},
         R"({"referenceText":"Т[2000]","controlKind":"interTable","defaultFormName":""})"},
    };
    for (const auto &c : cases) {
        const FormulaDecodeResult result = decoder.decode(c.request);
        EXPECT_EQ(server.lastBody(), json::parse(c.body));
        EXPECT_EQ(result.referenceText, c.request.referenceText);
        // The suffix isn't in the request, so a decoder that merely echoed its input would fail
        // here.
        EXPECT_EQ(result.normalizedReferenceText, c.request.referenceText + "|norm");
        EXPECT_EQ(result.decodeText, QStringLiteral("Форма: Ф30"));
    }
}

TEST_F(RemoteFormulaDecoderTest, MissingAnswerKeysFallBackToTheRequest)
{
    const FormulaDecodeResult result =
        decoder.decode({QStringLiteral("без-расшифровки"), FormulaDecodeControlKind::direct, {}, {}});
    // Both reference texts fall back to the requested one; the decoded text has no such source and
    // stays empty.
    EXPECT_EQ(result.referenceText, QStringLiteral("без-расшифровки"));
    EXPECT_EQ(result.normalizedReferenceText, QStringLiteral("без-расшифровки"));
    EXPECT_EQ(result.decodeText, QString());
}

TEST_F(RemoteFormulaDecoderTest, ServerRefusalIsPassedOn)
{
    try {
        decoder.decode({QStringLiteral("  "), FormulaDecodeControlKind::direct, {}, {}});
        FAIL() << "expected a failure";
    } catch (const HttpClientError &e) {
        // The client's error arrives unwrapped, so callers can still read the status.
        EXPECT_EQ(e.statusCode(), 400);
    }
}
