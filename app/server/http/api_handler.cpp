/*
 * Takes an HTTP request through CORS, the token check, the caller's session and databases, and the
 * route's handler, and turns failures on the way into responses. handle wraps the chain afterCors,
 * gate, afterToken and route, and puts the CORS headers on whatever comes out. answerBeforeBody
 * runs the same gate ahead of the body, so a request can be refused without reading it. The claims
 * found by gate decide whether a request context with a database lease is attached; handlers and
 * guards later rely on it.
 */
#include "server/http/api_handler.h"
#include "shared/data/json.h"

#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/server_context.h"
#include "features/users/data/local_users_repository.h"
#include "shared/services/logging/app_logger.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

const QString kLogTag = QStringLiteral("HttpServer");

bool isApiV1Path(const std::string &normal)
{
    // The slash at the end of the prefix keeps a path such as api/v10/users out. A shorter path
    // compares unequal and does not throw.
    return normal == "api/v1" || normal.compare(0, 7, "api/v1/") == 0;
}

// With a configured list, a listed origin is echoed with credentials allowed and an unlisted one
// gets no header here. With an empty list, whatever origin was sent is echoed, without the
// credentials header. A request without Origin is left as it is.
void applyCors(const ServerConfig &config, const std::string &origin, ApiResponse &response, bool *allowed)
{
    *allowed = false;
    if (origin.empty())
        return;
    if (!config.corsAllowedOrigins.isEmpty()) {
        if (!config.corsAllowedOrigins.contains(QString::fromStdString(origin)))
            return;
        *allowed = true;
        response.setHeader("Access-Control-Allow-Origin", origin);
        response.setHeader("Access-Control-Allow-Credentials", "true");
        response.setHeader("Access-Control-Allow-Methods", "GET, POST, PATCH, PUT, DELETE, OPTIONS");
        response.setHeader("Access-Control-Allow-Headers", "Authorization, Content-Type, Cookie, X-Requested-With");
        return;
    }
    *allowed = true;
    response.addHeaderIfMissing("Access-Control-Allow-Origin", origin);
    response.addHeaderIfMissing("Access-Control-Expose-Headers", "");
    response.addHeaderIfMissing("Access-Control-Allow-Headers",
                                "accept,accept-encoding,authorization,content-type,dnt,origin,user-agent");
    response.addHeaderIfMissing("Access-Control-Allow-Methods", "DELETE,GET,OPTIONS,PATCH,POST,PUT");
    response.addHeaderIfMissing("Access-Control-Max-Age", "86400");
}

// Repeats the conditions of applyCors without touching a response; the two must stay in step, or a
// preflight would be answered without its headers.
bool corsAllowsOrigin(const ServerConfig &config, const std::string &origin)
{
    if (origin.empty())
        return false;
    return config.corsAllowedOrigins.isEmpty() || config.corsAllowedOrigins.contains(QString::fromStdString(origin));
}

// Builds the session from the stored user where the token names one, so the user's data come from
// the record and not from the token. When userGone is set, the returned session still holds the
// token's claims, so the caller must look at the flag first. A token with neither the manager flag
// nor a sub is taken by its claims alone.
AppUserSession sessionFromClaims(const ServerContext &context, const JwtClaims &claims, bool *userGone)
{
    *userGone = false;
    if (claims.isServiceManager)
        return AppUserSession::serviceManager();
    if (claims.sub) {
        const qint64 id = *claims.sub;
        const auto user = context.userCache().find(
            id, [&] { return LocalUsersRepository(context.mainReader()).findById(id); });
        if (user)
            return appUserSessionOf(*user);
        *userGone = true;
    }
    return AppUserSession(claims.sub, claims.login, claims.userType);
}

using Clock = std::chrono::system_clock;

QString localTimestamp(Clock::time_point at, char separator)
{
    const std::time_t secs = Clock::to_time_t(at);
    std::tm tm{};
    // localtime_r fills the caller's own struct; std::localtime would share one between the
    // request threads.
    localtime_r(&secs, &tm);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count() % 1000000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d.%06lld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, separator, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(micros));
    return QString::fromLatin1(buf);
}

QString elapsedText(std::chrono::steady_clock::duration d)
{
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    char buf[48];
    // 3725000042 microseconds give 1:02:05.000042; the hours are neither padded nor wrapped at a
    // day.
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld.%06lld", us / 3600000000LL, (us / 60000000LL) % 60,
                  (us / 1000000LL) % 60, us % 1000000LL);
    return QString::fromLatin1(buf);
}

// The request line of the log, built straight into bytes: one of these is
// written for every request, each thread in its own reused buffer.
thread_local QByteArray t_requestLine;

// The result refers to this thread's buffer and holds until the next call on the same thread, so
// it must be used or copied before that.
const QByteArray &requestLogLine(Clock::time_point started, std::chrono::steady_clock::duration took,
                                 const std::string &method, int status, const std::string &target)
{
    QByteArray &line = t_requestLine;
    // resize(0) keeps the allocated memory for the next line, which clear() would give up.
    line.resize(0);
    line.reserve(qsizetype(64 + method.size() + target.size()));
    AppLogger::appendLocalTime(line, started, 'T', true);
    line += ' ';
    const long long us = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    char elapsed[48];
    const int n = std::snprintf(elapsed, sizeof elapsed, "%lld:%02lld:%02lld.%06lld", us / 3600000000LL,
                                (us / 60000000LL) % 60, (us / 1000000LL) % 60, us % 1000000LL);
    // Right-aligned to 15 characters: 0:00:00.001234 has 14 and gets one space, and times from ten
    // hours on fill the column.
    for (int i = n; i < 15; ++i)
        line += ' ';
    line.append(elapsed, n);
    line += ' ';
    line.append(method.data(), qsizetype(method.size()));
    // Seven is the length of OPTIONS, so GET is followed by four spaces and the status column
    // lines up.
    for (size_t i = method.size(); i < 7; ++i)
        line += ' ';
    line += " [";
    char digits[16];
    line.append(digits, std::snprintf(digits, sizeof digits, "%d", status));
    line += "] ";
    // Plain ASCII is already valid UTF-8 and is copied straight. Other targets go through QString,
    // which replaces broken sequences, so the line stays valid UTF-8.
    const bool ascii = std::all_of(target.begin(), target.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (ascii)
        line.append(target.data(), qsizetype(target.size()));
    else // written as the text it decodes to, as every other line
        line += QString::fromStdString(target).toUtf8();
    return line;
}

} // namespace

// Drops up to two leading slashes and the trailing ones: //api/v1/users/ becomes api/v1/users, and
// / becomes empty. The trailing loop stops at one character, so /// ends as a single slash.
std::string normalizeApiPath(const std::string &path)
{
    std::string p = path;
    if (!p.empty() && p.front() == '/')
        p.erase(0, 1);
    if (!p.empty() && p.front() == '/')
        p.erase(0, 1);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

ApiHandler::ApiHandler(ServerContext &context, ApiRouteTable routes) : _context(context), _routes(std::move(routes))
{
}

ApiResponse ApiHandler::handle(const httplib::Request &request) const
{
    const ServerConfig &config = _context.serverConfig();
    const std::string origin = request.get_header_value("Origin");
    // Answered ahead of the token check, because browsers send no Authorization header with a
    // preflight. An OPTIONS request from an origin that is not allowed goes the ordinary way.
    if (request.method == "OPTIONS" && corsAllowsOrigin(config, origin)) {
        ApiResponse preflight;
        preflight.status = 200;
        bool allowed = false;
        applyCors(config, origin, preflight, &allowed);
        return preflight;
    }
    ApiResponse response = afterCors(request);
    bool allowed = false;
    // Refusals and errors get the headers too; without them a browser would hide the status and
    // the body from the page.
    applyCors(config, origin, response, &allowed);
    return response;
}

// None means that the request may go on to its body. The claims are dropped here, and handle runs
// the gate again, when the token is normally found among those already verified.
std::optional<ApiResponse> ApiHandler::answerBeforeBody(const httplib::Request &request) const
{
    const ServerConfig &config = _context.serverConfig();
    const std::string origin = request.get_header_value("Origin");
    // handle answers this preflight itself; the gate would refuse it for its missing token.
    if (request.method == "OPTIONS" && corsAllowsOrigin(config, origin))
        return std::nullopt;
    std::optional<JwtClaims> claims;
    auto refusal = gate(request, &claims);
    if (!refusal)
        return std::nullopt;
    bool allowed = false;
    applyCors(config, origin, *refusal, &allowed);
    return refusal;
}

size_t ApiHandler::bodyLimitFor(const httplib::Request &request, size_t defaultLimit) const
{
    const ApiRouteTable::Match match = _routes.match(request.method, request.path);
    // A limit of 0 on the route, or no matching route, means the default.
    return match.route && match.route->maxBodyBytes ? match.route->maxBodyBytes : defaultLimit;
}

// Returns a refusal, or none to let the request pass. The order matters: a pending restart stops
// even public routes, and public paths are let through before the header is read. Claims are
// filled in only when a token was checked and held, so they stay empty for a public path even if
// the caller sent one.
std::optional<ApiResponse> ApiHandler::gate(const httplib::Request &request, std::optional<JwtClaims> *claims) const
{
    const std::string &path = request.path;
    // Paths ending in /health still answer during the restart. The length is tested first, as a
    // shorter path would make the subtraction wrap around.
    if (_context.programUpdateRestartPending()
        && !(path.size() >= 7 && path.compare(path.size() - 7, 7, "/health") == 0)) {
        Json body = Json::object();
        body["error"] = QStringLiteral("Сервер обновляется, повторите вход через минуту");
        body["code"] = "program_update_restart";
        return jsonResponse(body, 503, {{"Retry-After", "30"}});
    }
    const std::string normal = normalizeApiPath(path);
    // A path outside api/v1 passes without claims; if it does match a guarded route, route refuses
    // it there.
    if (!isApiV1Path(normal))
        return std::nullopt;
    // The routes' guards alone make a path public; a path no route answers
    // asks for a token like any other.
    if (_routes.isPublicPath(normal))
        return std::nullopt;
    const std::string authorization = request.get_header_value("Authorization");
    // The scheme must be spelled exactly so, with its space. A missing header reads as an empty
    // string and ends here too.
    if (authorization.compare(0, 7, "Bearer ") != 0)
        return jsonError(QStringLiteral("Требуется Authorization: Bearer"), 401);
    // The match above proves at least 7 characters, so substr cannot throw; with nothing after the
    // space the token is empty and fails verification.
    const QByteArray token = QByteArray::fromStdString(authorization.substr(7)).trimmed();
    *claims = _context.jwt().verifyAccessToken(token, QDateTime::currentSecsSinceEpoch());
    if (!*claims)
        return jsonError(QStringLiteral("Недействительный или просроченный токен"), 401);
    return std::nullopt;
}

// Runs the gate, attaches session and databases for a caller with claims, then hands over to
// afterToken. A public request goes on without a context.
ApiResponse ApiHandler::afterCors(const httplib::Request &request) const
{
    std::optional<JwtClaims> claims;
    if (auto refusal = gate(request, &claims))
        return std::move(*refusal);

    ApiRequest api(request);
    if (claims) {
        api.setJwtClaims(*claims);
        // This one path gets the claims but no context, so it is answered without opening
        // databases, and its handler cannot count on request.api().
        if (normalizeApiPath(request.path) != "api/v1/auth/me") {
            try {
                bool userGone = false;
                AppUserSession userSession = sessionFromClaims(_context, *claims, &userGone);
                // A deleted user's token is worthless from the moment of the
                // deletion, not only when it expires.
                if (userGone)
                    return jsonError(QStringLiteral("User not found"), 401);
                // A refused request leaves no trace of the caller: the user's
                // first working session is stored once a request is accepted.
                auto ctx = std::make_shared<ApiRequestContext>(
                    _context.databasePool().resolveSessionConfig(*claims, false));
                ctx->claims = *claims;
                ctx->userSession = std::move(userSession);
                // Caught apart from the outer block: a failure to open the databases gives 503
                // with a hint to retry, any other standard exception in this setup gives 500.
                try {
                    ctx->lease = _context.databasePool().acquire(*claims, ctx->config);
                } catch (const std::exception &e) {
                    // The caller's year cannot be opened now (a file held by
                    // another program, a full disk): worth retrying, and
                    // the client hears it in JSON. The reason names files,
                    // so it goes to the log only.
                    AppLogger::instance().warning(
                        QStringLiteral("Не удалось открыть базы года %1: %2").arg(ctx->config.year).arg(failureFullText(e)),
                        kLogTag);
                    return jsonResponse(Json{{"error", "Базы года сейчас недоступны, повторите запрос позже"}}, 503,
                                        {{"Retry-After", "2"}});
                }
                api.setApiContext(std::move(ctx));
            } catch (const std::exception &e) {
                AppLogger::instance().error(QStringLiteral("Не удалось открыть сессию запроса ")
                                                + QString::fromStdString(request.method) + QLatin1Char(' ')
                                                + QString::fromStdString(request.target),
                                            kLogTag, failureFullText(e));
                // The details went to the log; the client gets the general answer.
                return ApiResponse::internalServerError();
            }
        }
    }
    ApiResponse response = afterToken(api);
    // A context is attached only where claims exist, so hasApiContext must be tested before claims
    // is dereferenced. The service manager and tokens without a sub have no user to store a
    // session for.
    if (response.status < 400 && api.hasApiContext() && claims->sub && !claims->isServiceManager) {
        try {
            _context.userSessions().resolveForUser(*claims->sub);
        } catch (const std::exception &e) {
            // The answer stands; the defaults are stored at the next request.
            AppLogger::instance().warning(QStringLiteral("Не удалось сохранить рабочий сеанс пользователя %1: %2")
                                              .arg(*claims->sub)
                                              .arg(failureFullText(e)),
                                          kLogTag);
        }
    }
    return response;
}

// Runs the route, times it and logs it. A standard exception from a handler is turned into a
// response here, so it does not reach afterCors.
ApiResponse ApiHandler::afterToken(ApiRequest &request) const
{
    const auto started = Clock::now();
    const auto steady = std::chrono::steady_clock::now();
    const httplib::Request &http = request.http();
    try {
        ApiResponse response = route(request);
        // The answer is built: the pair is free for the next request while
        // this one is logged and written.
        if (request.hasApiContext())
            request.api().releaseDatabases();
        AppLogger &log = AppLogger::instance();
        // Tested first, so that no line is built when logging is off.
        if (log.isEnabled()) {
            log.debugUtf8(requestLogLine(started, std::chrono::steady_clock::now() - steady, http.method,
                                         response.status, http.target),
                          QLatin1String("HttpServer"));
        }
        return response;
    } catch (const std::exception &e) {
        AppLogger::instance().warning(localTimestamp(started, ' ') + QLatin1Char('\t')
                                          + elapsedText(std::chrono::steady_clock::now() - steady)
                                          + QLatin1Char('\t') + QString::fromStdString(http.method)
                                          + QLatin1Char('\t') + QString::fromStdString(http.target)
                                          + QLatin1Char('\n') + failureFullText(e) + QLatin1Char('\n'),
                                      kLogTag);
        // The failing path gives the databases back as well, after the log entry is written.
        if (request.hasApiContext())
            request.api().releaseDatabases();
        // The request is passed along with the exception so that the response can be built with
        // both at hand.
        return failureResponse(e, &request);
    }
}

// Finds the route, checks its guard and calls the handler. No match gives the not-found answer
// before a guard is looked at.
ApiResponse ApiHandler::route(ApiRequest &request) const
{
    ApiRouteTable::Match match = _routes.match(request.method(), request.path());
    if (!match.route)
        return ApiResponse::routeNotFound();
    // Set before the handler runs, since it reads its path values from the request; match.params
    // is not used after the move.
    request.setPathParams(std::move(match.params));
    // The token stage already refused a guarded route without a token; this
    // holds for a handler that is called some other way.
    if (match.route->guard != RouteGuard::publicRoute && !request.hasJwtClaims())
        return jsonError(QStringLiteral("Требуется Authorization: Bearer"), 401);
    // Reads the session from the context that afterCors attaches, which api/v1/auth/me does not
    // get. The caller is known at this point, hence 403 and not 401.
    if (match.route->guard == RouteGuard::supervisor && !request.api().userSession.isSupervisor())
        return jsonError(QStringLiteral("Нет доступа: действие доступно только управляющему"), 403);
    return match.route->handler(request);
}
