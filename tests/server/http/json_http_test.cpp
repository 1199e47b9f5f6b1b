#include "server/http/json_http.h"

#include <gtest/gtest.h>

TEST(JsonHttpTest, RouteIntegers)
{
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        {"12", 12},
        {"  12 ", 12},
        {"+7", 7},
        {"-3", -3},
        {"0x1F", 31},
        {"-0X1f", -31},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"0x", std::nullopt},
        {"1 2", std::nullopt},
        {"+", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseRouteInt(text), expected);
    }
}

TEST(JsonHttpTest, FailureMapping)
{
    const ApiResponse format = withFailureMapping([]() -> ApiResponse { throw formatFailure(QStringLiteral("year must be integer")); });
    EXPECT_EQ(format.status, 400);
    EXPECT_EQ(format.body, R"({"error":"year must be integer"})");

    const ApiResponse state = withFailureMapping([]() -> ApiResponse { throw AppError::state(QStringLiteral("boom")); });
    EXPECT_EQ(state.status, 500);
    EXPECT_EQ(state.body, R"({"error":"Bad state: boom"})");

    const ApiResponse typed = withFailureMapping(
        []() -> ApiResponse { throw AppError::invalidArgument(QStringLiteral("login"), QStringLiteral("m"), QStringLiteral("5")); });
    EXPECT_EQ(typed.status, 500);
    EXPECT_EQ(typed.body, R"({"error":"Invalid argument (login): m: 5"})");

    const ApiResponse withHeader = jsonResponse(Json::object(), 201, {{"Content-Type", "application/x"}});
    EXPECT_EQ(withHeader.contentType, "application/x");
    EXPECT_EQ(withHeader.status, 201);
}
