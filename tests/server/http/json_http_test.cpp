/*
 * Checks the helpers that route handlers lean on, without starting a server: integers read from
 * paths and queries, the mapping of a thrown failure to a status and JSON body, and the building
 * of a JSON answer. Input that cannot be read shows up as nullopt or as an exception;
 * failureResponse turns the exception into the answer whose status and body the tests compare.
 */
#include "server/http/json_http.h"
#include "server/http/route_params.h"
#include "shared/data/json.h"

#include <functional>
#include <gtest/gtest.h>

// Blanks at either end, a sign and a 0x prefix in either case are accepted: -0X1f is -(16 + 15) =
// -31. The whole text must be used up, so 1.5 and 1 2 give nullopt. So does 9223372036854775808,
// one past INT64_MAX, instead of wrapping round.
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

// A path id that is no integer is refused with the route's own text, as a
// format failure the handler answers 400.
TEST(JsonHttpTest, PathIds)
{
    httplib::Request http;
    http.params.emplace("rowIndex", " 0x10 ");
    ApiRequest request(http);
    request.setPathParams({{"id", "+12"}, {"tableId", "abc"}, {"formId", ""}});
    EXPECT_EQ(pathId(request, "id"), 12);
    EXPECT_EQ(queryInt(request, "rowIndex"), 16);
    // A query parameter that is absent gives nullopt without a failure, while pathId throws on a
    // value it cannot read.
    EXPECT_EQ(queryInt(request, "colIndex"), std::nullopt);
    // Without a refusal of its own, pathId builds the text from the parameter's name; a given
    // refusal replaces that text whole.
    const struct {
        const char *name;
        QString refusal;
        const char *body;
    } cases[] = {
        {"tableId", {}, R"({"error":"Invalid tableId"})"},
        {"formId", {}, R"({"error":"Invalid formId"})"},
        {"tableId", QStringLiteral("Invalid summaryReportId or tableId"),
         R"({"error":"Invalid summaryReportId or tableId"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        try {
            // If this call returns, ADD_FAILURE records it and the remaining cases still run.
            pathId(request, c.name, c.refusal);
            ADD_FAILURE() << "accepted";
        } catch (const std::exception &e) {
            const ApiResponse r = failureResponse(e);
            EXPECT_EQ(r.status, 400);
            EXPECT_EQ(r.body, c.body);
        }
    }
}

namespace {

// What the API handler answers for a failure that escapes a route.
ApiResponse answerOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        return failureResponse(e);
    }
    // Work that throws nothing ends here with an empty object. That matches no expected body in
    // the table, so a case that fails to throw is noticed.
    return jsonResponse(Json::object());
}

} // namespace

TEST(JsonHttpTest, FailureMapping)
{
    // One table of kinds and statuses: the message alone, a state failure
    // with its kind's prefix, a named key before it, and nothing of the
    // detail a statement or a library left for the log.
    AppError sqlConflict(QStringLiteral("Запись с таким значением уже есть"), AppError::Kind::Conflict);
    // The message is the program's own text and goes to the client; the detail, with SQLite's
    // words and the statement, must not appear in the answer.
    sqlConflict.setDetail(QStringLiteral("Ошибка SQLite (код 2067): UNIQUE constraint failed: forms.form_name; "
                                         "SQL: INSERT INTO forms (form_name) VALUES (?)"));
    // Here SQLite's words are in the message itself, so the answer keeps the code alone: 1 stays,
    // the name of the table goes, and the Bad state prefix of other state failures is left out.
    AppError sqlFault(QStringLiteral("Ошибка SQLite (код 1): no such table: x"), AppError::Kind::State);
    sqlFault.setDetail(QStringLiteral("SQL: SELECT * FROM x"));
    // A busy database is cut down to its code in the same way, but its kind makes the status 503.
    AppError busyFault(QStringLiteral("Ошибка SQLite (код 5): database is locked"), AppError::Kind::Unavailable);
    busyFault.setDetail(QStringLiteral("SQL: UPDATE x SET a = 1"));
    // std::function lets lambdas of different types share one column. The x delimiter of some raw
    // strings is needed because their text holds a closing parenthesis followed by a quote, which
    // would end a plain raw string too early.
    const struct {
        const char *name;
        std::function<void()> work;
        int status;
        const char *body;
    } cases[] = {
        {"format", [] { throw formatFailure(QStringLiteral("year: ожидается целое число")); }, 400,
         R"({"error":"year: ожидается целое число"})"},
        {"named key", [] { json::strictString(Json{{"formName", 5}}, "formName"); }, 400,
         R"({"error":"formName: ожидается строка"})"},
        {"named key with value",
         [] { throw AppError::invalidArgument(QStringLiteral("login"), QStringLiteral("m"), QStringLiteral("5")); },
         400, R"({"error":"login: m: 5"})"},
        {"state", [] { throw AppError::state(QStringLiteral("boom")); }, 500, R"({"error":"Bad state: boom"})"},
        {"forbidden", [] { throw AppError(QStringLiteral("нет доступа"), AppError::Kind::Forbidden); }, 403,
         R"({"error":"нет доступа"})"},
        {"not found", [] { throw AppError::notFound(QStringLiteral("Не найдено")); }, 404,
         R"({"error":"Не найдено"})"},
        {"conflict", [] { throw AppError(QStringLiteral("занято"), AppError::Kind::Conflict); }, 409,
         R"({"error":"занято"})"},
        {"statement conflict", [&] { throw sqlConflict; }, 409,
         R"({"error":"Запись с таким значением уже есть"})"},
        {"statement fault", [&] { throw sqlFault; }, 500, R"x({"error":"Ошибка базы данных (код 1)"})x"},
        {"statement busy", [&] { throw busyFault; }, 503, R"x({"error":"Ошибка базы данных (код 5)"})x"},
        {"unauthorized", [] { throw AppError(QStringLiteral("нет входа"), AppError::Kind::Unauthorized); }, 401,
         R"({"error":"нет входа"})"},
        {"unavailable", [] { throw AppError(QStringLiteral("занят"), AppError::Kind::Unavailable); }, 503,
         R"({"error":"занят"})"},
        {"io", [] { throw AppError::io(QStringLiteral("диск")); }, 500, R"({"error":"диск"})"},
        {"no AppError", [] { throw std::runtime_error("x"); }, 500, R"({"error":"Internal Server Error"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ApiResponse r = answerOf(c.work);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
    EXPECT_EQ(httpStatusOf(std::runtime_error("x")), 500);
    // The full text of a key without a value ends with the message.
    EXPECT_EQ(AppError::invalidArgument(QStringLiteral("k"), QStringLiteral("ожидается число")).fullText(),
              QStringLiteral("Invalid argument (k): ожидается число"));

    // A Content-Type among the extra headers becomes the content type of the answer in place of
    // the JSON default.
    const ApiResponse withHeader = jsonResponse(Json::object(), 201, {{"Content-Type", "application/x"}});
    EXPECT_EQ(withHeader.contentType, "application/x");
    EXPECT_EQ(withHeader.status, 201);
}
