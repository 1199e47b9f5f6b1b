/*
 * Holds the tests' JsonValue against the program's Json. Pairs of texts are parsed by both and
 * must compare and dump alike; after that come reading members, building bodies by set(), and the
 * holder, whose content must equal the same text parsed by Json.
 */
#include "support/json_value.h"
#include "shared/data/json.h"
#include "shared/data/json_holder.h"

#include <gtest/gtest.h>

// The tests' light JSON value reads and compares as the program's own JSON
// does, so an assertion moved onto it keeps its meaning.
TEST(JsonValueTest, ComparesAsTheProgramsJson)
{
    const struct {
        const char *a;
        const char *b;
    } cases[] = {
        {R"({"a":1,"b":[1,2]})", R"({"a":1,"b":[1,2]})"},
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})"}, // the order of members counts
        {R"(2)", R"(2.0)"},
        {R"("x")", R"("y")"},
        {R"([1,2])", R"([2,1])"},
        {R"({"a":null})", R"({})"},
        {R"(1)", R"(true)"},
    };
    for (const auto &c : cases) {
        // The table states no verdicts: whatever Json says of a pair is expected, so 2 against 2.0
        // follows the library's own rule.
        EXPECT_EQ(JsonValue::parse(c.a) == JsonValue::parse(c.b), Json::parse(c.a) == Json::parse(c.b))
            << c.a << " vs " << c.b;
        EXPECT_EQ(JsonValue::parse(c.a).dump(), Json::parse(c.a).dump());
    }
}

TEST(JsonValueTest, ReadsMembersAndBuildsBodies)
{
    const JsonValue answer = JsonValue::parse(R"({"user":{"id":7,"login":"Иванов"},"items":[3,4],"ok":true})");
    EXPECT_EQ(answer["user"]["id"], 7);
    EXPECT_EQ(answer["user"]["login"], "Иванов");
    EXPECT_EQ(answer["user"]["login"].get<QString>(), QStringLiteral("Иванов"));
    EXPECT_EQ(answer["items"].get<std::vector<long long>>(), (std::vector<long long>{3, 4}));
    EXPECT_EQ(answer["items"][1], 4);
    EXPECT_TRUE(answer["missing"].is_null());
    // An index past the end reads as null, like a missing member; only at() throws.
    EXPECT_TRUE(answer["items"][5].is_null());
    EXPECT_THROW(answer.at("missing"), std::out_of_range);
    EXPECT_EQ(answer.value("missing", std::string("fallback")), "fallback");
    EXPECT_EQ(answer.value("ok", false), true);
    // The fallback stands in for a missing member only. One that is there with another type throws
    // instead of quietly giving 0.
    EXPECT_THROW(answer.value("user", 0), std::invalid_argument);
    EXPECT_THROW(JsonValue::parse("{"), std::invalid_argument);
    EXPECT_TRUE(JsonValue::parseOrNull("{").is_null());
    EXPECT_EQ(answer.keys(), (std::vector<std::string>{"user", "items", "ok"}));

    JsonValue body = JsonValue::object({{"login", "anna"}, {"year", 2025}});
    JsonValue user = answer["user"];
    user.set("id", 8); // a view changes a copy, never the answer it came from
    body.set("user", user).set("tags", JsonValue::array({"a"}));
    EXPECT_EQ(answer["user"]["id"], 7);
    // Setting "id" again kept its place before "login", while new members went to the end in the
    // order they were set.
    EXPECT_EQ(body.dump(), R"({"login":"anna","year":2025,"user":{"id":8,"login":"Иванов"},"tags":["a"]})");
}

TEST(JsonValueTest, HandsTheSameValueToTheClientInAHolder)
{
    const JsonValue body = JsonValue::parse(R"({"title":"Итог","ids":[2,1],"x":null})");
    EXPECT_EQ(*body.holder(), Json::parse(body.dump()));
    EXPECT_EQ(*body["ids"].holder(), Json::parse("[2,1]"));
    // A missing member still gives a holder, one that contains null, so it can be dereferenced
    // without a check.
    EXPECT_TRUE(body["missing"].holder()->is_null());
}
