/*
 * Checks the JSON form of a decode request and of its answer, with no server involved. Requests
 * are turned into JSON, compared with a literal body and read back, so both directions have to
 * agree. Answers are read together with the request that caused them, because the request supplies
 * the texts that an answer leaves out.
 */
#include "features/formula_decode/data/formula_decode_wire.h"

#include "core/utils/app_error.h"
#include "shared/data/json.h"

#include <gtest/gtest.h>

TEST(FormulaDecodeWire, TheRequestCarriesItsKindAndOnlyTheDefaultsGiven)
{
    // A default that is nullopt leaves its key out, while one holding an empty string is sent as
    // "". The second body needs the x delimiter because (1000) followed by a quote would close a
    // plain raw string.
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
        SCOPED_TRACE(c.body);
        const Json body = formula_decode_wire::requestToJson(c.request);
        EXPECT_EQ(body, Json::parse(c.body));
        // What the server reads back is what was sent.
        const FormulaDecodeRequest read = formula_decode_wire::requestFromJson(body);
        EXPECT_EQ(read.referenceText, c.request.referenceText);
        EXPECT_EQ(read.controlKind, c.request.controlKind);
        // Comparing optionals keeps absent and empty apart: the third case must come back holding
        // an empty string, not nullopt.
        EXPECT_EQ(read.defaultFormName, c.request.defaultFormName);
        EXPECT_EQ(read.defaultTableName, c.request.defaultTableName);
    }
}

TEST(FormulaDecodeWire, AnAnswerWithoutItsKeysFallsBackToTheRequest)
{
    const FormulaDecodeRequest request{QStringLiteral("без-расшифровки"), FormulaDecodeControlKind::direct, {}, {}};
    // A missing key and an explicit null are treated alike.
    for (const char *answer : {"{}", R"({"referenceText":null,"normalizedReferenceText":null,"decodeText":null})"}) {
        SCOPED_TRACE(answer);
        const FormulaDecodeResult result = formula_decode_wire::resultFromJson(Json::parse(answer), request);
        EXPECT_EQ(result.referenceText, request.referenceText);
        // The normalized text falls back to the request's reference text too, whereas the decoded
        // text becomes empty.
        EXPECT_EQ(result.normalizedReferenceText, request.referenceText);
        EXPECT_EQ(result.decodeText, QString());
    }
    const FormulaDecodeResult full = formula_decode_wire::resultFromJson(
        Json::parse(R"({"referenceText":"12","normalizedReferenceText":"12|norm","decodeText":"Форма: Ф30"})"), request);
    // A value that is present wins over the fallback: the request's own text is not used here.
    EXPECT_EQ(full.normalizedReferenceText, QStringLiteral("12|norm"));
    EXPECT_EQ(full.decodeText, QStringLiteral("Форма: Ф30"));
    try {
        // Falling back covers absent and null values; a number where a text belongs is an error.
        formula_decode_wire::resultFromJson(Json::parse(R"({"decodeText":5})"), request);
        FAIL() << "an ill-typed answer must fail";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
        EXPECT_TRUE(e.message().contains(QStringLiteral("ожидается строка"))) << e.message().toStdString();
    }
}
