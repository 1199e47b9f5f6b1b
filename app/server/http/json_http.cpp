/*
 * Turns request bodies and number texts into typed values, and values or exceptions into JSON
 * answers. On the way in, bodyText decodes the bytes and readJsonBody parses them and insists on
 * an object. On the way out, jsonError and the holder overload both go through the first
 * jsonResponse, so they share one dump. For a failure, failureResponse takes the status from
 * httpStatusOf, the client's words from failureAnswerText and the log's words from
 * failureFullText.
 */
#include "server/http/json_http.h"
#include "shared/data/json.h"

#include "shared/services/logging/app_logger.h"

#include "core/database/sqlite_connection.h"
#include "core/utils/app_error.h"

#include <QStringDecoder>
#include <cctype>
#include <limits>

ApiResponse jsonResponse(const Json &body, int statusCode,
                         const std::vector<std::pair<std::string, std::string>> &headers)
{
    ApiResponse r;
    r.status = statusCode;
    r.body = body.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    r.contentType = "application/json; charset=utf-8";
    for (const auto &h : headers)
        r.setHeader(h.first, h.second);
    return r;
}

ApiResponse jsonResponse(const JsonHolder &body, int statusCode,
                         const std::vector<std::pair<std::string, std::string>> &headers)
{
    return jsonResponse(*body, statusCode, headers);
}

ApiResponse jsonTextResponse(std::string body, int statusCode)
{
    ApiResponse r;
    r.status = statusCode;
    // The text is neither parsed nor checked, so the caller must supply complete JSON in UTF-8.
    r.body = std::move(body);
    r.contentType = "application/json; charset=utf-8";
    return r;
}

ApiResponse jsonError(const QString &message, int statusCode)
{
    Json body = Json::object();
    body["error"] = message;
    return jsonResponse(body, statusCode);
}

namespace {

// Decodes by the charset the Content-Type names; a missing, empty or unsupported one falls through
// to UTF-8.
QString bodyText(const ApiRequest &request)
{
    const std::string &raw = request.body();
    const std::string contentType = request.header("Content-Type");
    const auto pos = contentType.find("charset=");
    if (pos != std::string::npos) {
        std::string charset = contentType.substr(pos + 8);
        // Cuts off parameters that follow: from `charset="utf-8"; x=1` this leaves `"utf-8"`, and
        // the next step drops the quotes. The size test there keeps a lone quote from counting as
        // both ends.
        const auto end = charset.find_first_of("; ");
        if (end != std::string::npos)
            charset.resize(end);
        if (!charset.empty() && charset.front() == '"' && charset.size() > 1 && charset.back() == '"')
            charset = charset.substr(1, charset.size() - 2);
        QStringDecoder decoder(charset.c_str());
        if (decoder.isValid())
            return decoder.decode(QByteArrayView(raw.data(), qsizetype(raw.size())));
    }
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

} // namespace

Json readJsonBody(const ApiRequest &request)
{
    const QString text = bodyText(request);
    if (text.trimmed().isEmpty())
        return Json::object();
    Json value = json::parse(text);
    // Callers can look up keys without testing the type first: `[1]`, `5` and `null` are all
    // refused here.
    if (!value.is_object())
        throw formatFailure(QStringLiteral("JSON body must be an object"));
    return value;
}

JsonHolder readBodyValue(const ApiRequest &request)
{
    return readJsonBody(request);
}

AppError formatFailure(const QString &message)
{
    return AppError(message, AppError::Kind::InvalidArgument);
}

bool isFormatFailure(const std::exception &e)
{
    const auto *app = dynamic_cast<const AppError *>(&e);
    // The empty argument name is what sets a format failure apart; an argument error that names
    // its argument also gives 400 but is answered with that name in front.
    return app && app->kind() == AppError::Kind::InvalidArgument && app->argumentName().isEmpty();
}

QString failureFullText(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->fullText();
    return QString::fromUtf8(e.what());
}

QString failureMessage(const std::exception &e)
{
    return exceptionText(e);
}

int httpStatusOf(const std::exception &e)
{
    // The cast works on a pointer, so another exception type gives null instead of throwing
    // std::bad_cast.
    const auto *app = dynamic_cast<const AppError *>(&e);
    if (!app)
        return 500;
    switch (app->kind()) {
    case AppError::Kind::InvalidArgument:
        return 400;
    case AppError::Kind::Unauthorized:
        return 401;
    case AppError::Kind::Forbidden:
        return 403;
    case AppError::Kind::NotFound:
        return 404;
    case AppError::Kind::Conflict:
        return 409;
    case AppError::Kind::Unavailable:
        return 503;
    case AppError::Kind::State:
    case AppError::Kind::Io:
        return 500;
    }
    // Reached just for a kind value that has no case above.
    return 500;
}

QString failureAnswerText(const std::exception &e)
{
    const auto *app = dynamic_cast<const AppError *>(&e);
    if (!app)
        return QStringLiteral("Internal Server Error");
    // A statement the database refused: the engine's words quote the
    // statement and are English; the answer keeps only its code, the log
    // keeps the rest.
    if (app->detail().startsWith(QLatin1String("SQL: ")) && app->kind() != AppError::Kind::Conflict) {
        // This branch comes before the tests of kind, so a state or argument failure with SQL
        // detail does not show its own text either. Conflicts skip it and answer with their
        // message. With a result code of 5 the text ends in "(код 5)"; without a code that part is
        // dropped.
        const std::optional<int> code = SqliteConnection::resultCodeOf(*app);
        return code ? QStringLiteral("Ошибка базы данных (код %1)").arg(*code) : QStringLiteral("Ошибка базы данных");
    }
    // A broken precondition is answered with its kind, as the client reads
    // it back ("Bad state: User not found after save").
    if (app->kind() == AppError::Kind::State)
        return app->fullText();
    if (app->kind() == AppError::Kind::InvalidArgument && !app->argumentName().isEmpty()) {
        // Name "limit", message "must be positive" and value "-3" give "limit: must be positive:
        // -3"; an empty value leaves out the last part.
        QString text = app->argumentName() + QStringLiteral(": ") + app->message();
        if (!app->argumentValue().isEmpty())
            text += QStringLiteral(": ") + app->argumentValue();
        return text;
    }
    return app->message();
}

ApiResponse failureResponse(const std::exception &e, const ApiRequest *request)
{
    const int status = httpStatusOf(e);
    const auto *app = dynamic_cast<const AppError *>(&e);
    // What a statement or a library said stays in the log: the answer has
    // the message alone.
    const QString detail = app ? app->detail() : QString();
    // Other client errors, and a conflict without detail, are answered without a log entry. A 500
    // is logged as an error, a conflict with detail as a warning.
    if (status == 500 || (status == 409 && !detail.isEmpty())) {
        // Stays empty when the caller has no request to pass; the entry is still written.
        QString where;
        if (request)
            where = QString::fromStdString(request->method()) + QLatin1Char(' ') + QString::fromStdString(request->http().target);
        QString text = failureFullText(e);
        if (!detail.isEmpty())
            text += QLatin1Char('\n') + detail;
        if (status == 500)
            AppLogger::instance().error(QStringLiteral("Ошибка обработки запроса ") + where, QStringLiteral("HttpServer"), text);
        else
            AppLogger::instance().warning(QStringLiteral("Отказ по ограничению данных ") + where + QLatin1Char('\n') + text,
                                          QStringLiteral("HttpServer"));
    }
    // The answer is built from the exception again, not from the log's `text`, which holds the
    // detail.
    return jsonError(failureAnswerText(e), status);
}


std::optional<qint64> parseRouteInt(const std::string &text)
{
    size_t b = 0, e = text.size();
    // The cast to unsigned char is needed because std::isspace is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    if (b == e)
        return std::nullopt;
    bool negative = false;
    // One sign at most: in "--5" the second one reaches the digit loop and is refused. A blank
    // after the sign is refused there too.
    if (text[b] == '+' || text[b] == '-') {
        negative = text[b] == '-';
        ++b;
    }
    int base = 10;
    // The prefix counts only with something after it, so a bare "0x" stays decimal and fails at
    // the "x". The sign is already consumed, so "-0x10" gives -16.
    if (e - b > 2 && text[b] == '0' && (text[b + 1] == 'x' || text[b + 1] == 'X')) {
        base = 16;
        b += 2;
    }
    // True for a sign with nothing after it.
    if (b == e)
        return std::nullopt;
    // Accumulated as a negative number so that the smallest value fits.
    qint64 value = 0;
    const qint64 limit = std::numeric_limits<qint64>::min();
    for (size_t i = b; i < e; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Tests before multiplying, since signed overflow is undefined. Division truncates toward
        // zero, which gives the smallest value that still fits. After 922337203685477580, a digit
        // 8 reaches the minimum exactly and passes, while a 9 is refused.
        if (value < (limit + digit) / base)
            return std::nullopt;
        // "0x1F" runs 0, -1, -31 and is negated to 31 below.
        value = value * base - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart: "9223372036854775808" is refused, but the same
        // digits with a minus are accepted.
        if (value == limit)
            return std::nullopt;
        value = -value;
    }
    return value;
}
