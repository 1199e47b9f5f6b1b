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
    EXPECT_EQ(typed.status, 400);
    EXPECT_EQ(typed.body, R"({"error":"Invalid argument (login): m: 5"})");

    // One table of kinds and statuses; the bare message where the caller can
    // act on it, the full text for every 500.
    const struct {
        AppError error;
        int status;
        const char *body;
    } kinds[] = {
        {AppError(QStringLiteral("нет доступа"), AppError::Kind::Forbidden), 403, R"({"error":"нет доступа"})"},
        {AppError::notFound(QStringLiteral("Not found")), 404, R"({"error":"Not found"})"},
        {AppError(QStringLiteral("занято"), AppError::Kind::Conflict), 409, R"({"error":"занято"})"},
        {AppError(QStringLiteral("нет входа"), AppError::Kind::Unauthorized), 401, R"({"error":"нет входа"})"},
        {AppError(QStringLiteral("занят"), AppError::Kind::Unavailable), 503, R"({"error":"занят"})"},
        {AppError(QStringLiteral("диск"), AppError::Kind::Io), 500, nullptr},
    };
    for (const auto &k : kinds) {
        const ApiResponse r = withFailureMapping([&]() -> ApiResponse { throw k.error; });
        EXPECT_EQ(r.status, k.status) << k.error.message().toStdString();
        EXPECT_EQ(httpStatusOf(k.error), k.status);
        if (k.body)
            EXPECT_EQ(r.body, k.body);
        else
            EXPECT_EQ(r.body, (Json{{"error", k.error.fullText().toStdString()}}).dump());
    }
    EXPECT_EQ(withFailureMapping([]() -> ApiResponse { throw std::runtime_error("x"); }).status, 500);

    const ApiResponse withHeader = jsonResponse(Json::object(), 201, {{"Content-Type", "application/x"}});
    EXPECT_EQ(withHeader.contentType, "application/x");
    EXPECT_EQ(withHeader.status, 201);
}
