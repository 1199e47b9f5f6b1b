#include "shared/data/json_support.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

TEST(JsonReaders, TruncatedIntegers)
{
    const struct {
        const char *value;
        std::optional<qint64> expected;
    } cases[] = {
        {"null", std::nullopt}, {"7", 7},          {"3.9", 3},           {"-3.9", -3},
        {"\"5\"", std::nullopt}, {"true", std::nullopt}, {"[1]", std::nullopt}, {"1e3", 1000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(json::truncatedInt(Json::parse(c.value)), c.expected) << c.value;
}

// A whole number past what qint64 holds is no integer to any reader: the
// lenient ones leave it out, the strict ones refuse it naming the key. It
// used to wrap round, 2^64 - 1 reading as -1.
TEST(JsonReaders, WholeNumbersPastTheLargestInt64NeverWrap)
{
    const Json largest = Json::parse(R"({"n": 9223372036854775807, "l": [9223372036854775807]})");
    EXPECT_EQ(json::strictInt(largest, "n"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(json::readIntList(largest, "l"), QList<qint64>{std::numeric_limits<qint64>::max()});
    for (const char *text : {R"({"n": 9223372036854775808, "l": [9223372036854775808]})",
                             R"({"n": 18446744073709551615, "l": [18446744073709551615]})"}) {
        SCOPED_TRACE(text);
        const Json v = Json::parse(text);
        EXPECT_EQ(json::truncatedInt(v["n"]), std::nullopt);
        EXPECT_EQ(json::readInt(v, "n", 5), 5);
        EXPECT_EQ(json::readOptInt(v, "n"), std::nullopt);
        EXPECT_TRUE(json::readIntList(v, "l").isEmpty());
        EXPECT_THROW(json::strictInt(v, "n"), AppError);
        EXPECT_THROW(json::strictOptInt(v, "n"), AppError);
        EXPECT_THROW(json::requiredInt(v, "n"), AppError);
        EXPECT_THROW(json::strictIntList(v, "l"), AppError);
        EXPECT_THROW(json::numericIntList(v, "l"), AppError);
    }
}

// Objects are built with a hash of their keys: order kept, a repeated key
// replaces the earlier value where it stood, and an object of many keys
// (a login body of 100,000 once held a worker for 15 s) is read whole.
TEST(JsonParse, ObjectsKeepTheirOrderAndManyKeysAreCheap)
{
    const Json v = json::parse(QByteArrayLiteral(R"({"b": 1, "a": [1, {"y": 2, "x": 3}], "b": {"c": null}, "z": "t"})"));
    EXPECT_EQ(v.dump(), R"({"b":{"c":null},"a":[1,{"y":2,"x":3}],"z":"t"})");
    EXPECT_EQ(json::parse(QByteArrayLiteral("7")), Json(7));
    EXPECT_EQ(json::parse(QByteArrayLiteral("[]")), Json::array());
    for (const char *bad : {"{", R"({"a" 1})", "[1,]", "", "{}x"})
        EXPECT_THROW(json::parse(QByteArray(bad)), AppError) << bad;

    QByteArray many = "{";
    for (int i = 0; i < 200000; ++i)
        many += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    many += "}";
    const Json big = json::parse(many);
    ASSERT_EQ(big.size(), 200000u);
    EXPECT_EQ(big.begin().key(), "k0");
    EXPECT_EQ((--big.end()).value(), 199999);
}

// Members that hold objects and lists, in objects grown past their first
// few keys and again and again after: each value is the one written, where
// it was written, as the library itself reads the same text.
TEST(JsonParse, GrownObjectsKeepEveryNestedValue)
{
    QByteArray text = "{";
    for (int i = 0; i < 300; ++i) {
        text += (i ? ",\"m" : "\"m") + QByteArray::number(i % 250) + "\":";
        text += i % 3 == 0   ? "{\"a\":[" + QByteArray::number(i) + ",{\"b\":\"t" + QByteArray::number(i) + "\"}]}"
                : i % 3 == 1 ? "[[" + QByteArray::number(i) + "],{}]"
                             : "\"s" + QByteArray::number(i) + "\"";
    }
    text += ",\"last\":{\"k\":1}}";
    const Json ours = json::parse(text);
    const Json library = Json::parse(text.toStdString());
    EXPECT_EQ(ours.dump(), library.dump());
    EXPECT_EQ(ours.size(), 251u);
}

// A malformed text is told in our words, with the line and the column
// (in characters) where the parser stopped; the parser's own English goes
// to the detail, which the log keeps and no answer shows.
TEST(JsonParse, MalformedTextNamesLineAndColumn)
{
    const struct {
        QByteArray text;
        QString message;
    } cases[] = {
        {"{\"a\":", QStringLiteral("Некорректный JSON: строка 1, столбец 6")},
        {"{\n  \"a\": tru }", QStringLiteral("Некорректный JSON: строка 2, столбец 11")},
        {"{\"ключ\": x}", QStringLiteral("Некорректный JSON: строка 1, столбец 10")},
        {"", QStringLiteral("Некорректный JSON: строка 1, столбец 1")},
        {"[1] 2", QStringLiteral("Некорректный JSON: строка 1, столбец 5")},
        {"{\"a\": 1e999}", QStringLiteral("Некорректный JSON: строка 1, столбец 11")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            json::parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const AppError &e) {
            EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
            EXPECT_EQ(e.message().toStdString(), c.message.toStdString());
            EXPECT_TRUE(e.argumentName().isEmpty());
            EXPECT_FALSE(e.detail().isEmpty());
        }
    }
}
