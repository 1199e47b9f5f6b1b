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
