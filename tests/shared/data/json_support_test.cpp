#include "shared/data/json_support.h"
#include "shared/data/json.h"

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
