/*
 * Logs callers in, renews and ends their logins, and tells them who they are. A login passes the
 * throttle, then the password check in a hashing slot, and ends in a pair of tokens: the access
 * token in the body, the refresh token in a cookie. Refresh trades that cookie for a new pair and
 * logout revokes it. The service manager has no user id and takes a branch of its own in login,
 * refresh and /auth/me. The routes share the stores of the server context, and /auth/me also keeps
 * finished answers per user.
 */
#include "features/session/server/auth_routes.h"

#include "core/utils/crypto_utils.h"
#include "features/users/data/app_user_password_codec.h"
#include "server/auth/refresh_cookie.h"
#include "server/http/json_http.h"
#include "features/session/data/session_wire.h"
#include "features/session/server/auth_wire.h"
#include "features/users/data/users_wire.h"
#include "server/server_context.h"
#include "shared/data/app_user_session.h"
#include "features/users/data/local_users_repository.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

// The answer of GET /auth/me for each stored user, made again when the
// record read for the request differs from the one it was made from.
class MeAnswers {
public:
    // A hit needs only the shared lock, so readers do not hold each other up. The answer is built
    // with no lock held; two requests may therefore build it at once, and the later insert simply
    // replaces the earlier one.
    ApiResponse answerFor(const AppUserRecord &user)
    {
        {
            std::shared_lock lock(_mutex);
            // The whole record is compared, not just the id, so a user whose data changed gets a
            // new answer without anyone having to clear the old one.
            if (const auto it = _answers.find(user.id); it != _answers.end() && it->second.user == user)
                return it->second.answer;
        }
        ApiResponse answer = jsonResponse(auth_wire::storedUserMeAnswer(user));
        std::unique_lock lock(_mutex);
        // The map is emptied as a whole at the limit, which bounds its size without tracking use;
        // the cost is one rebuild for each user who asks again.
        if (_answers.size() >= kMaxAnswers)
            _answers.clear();
        _answers.insert_or_assign(user.id, Held{user, answer});
        return answer;
    }

private:
    static constexpr size_t kMaxAnswers = 4096;
    struct Held {
        AppUserRecord user;
        ApiResponse answer;
    };
    std::shared_mutex _mutex;
    std::unordered_map<qint64, Held> _answers;
};

// The one place where a token pair is issued, for login and refresh alike. The service manager
// comes with no userId and a null user, and the null user makes the answer describe the manager.
ApiResponse tokenAnswer(ServerContext &context, std::optional<qint64> userId, const QString &login,
                        AppUserType type, bool isServiceManager, const AppUserRecord *user)
{
    const QString access = context.jwt().issueAccessToken(userId, login, type, isServiceManager);
    const QString refresh = context.refreshTokens().issue(isServiceManager, userId);
    return jsonResponse(auth_wire::tokensAnswer(access, JwtService::kAccessTokenLifetimeSeconds, user), 200, {{"Set-Cookie", refreshSetCookieHeader(refresh).toStdString()}});
}

ApiResponse serviceManagerTokens(ServerContext &context)
{
    return tokenAnswer(context, std::nullopt, QStringLiteral("manager"), AppUserType::supervisor, true, nullptr);
}

ApiResponse userTokens(ServerContext &context, const AppUserRecord &user)
{
    return tokenAnswer(context, user.id, user.login, user.userType, false, &user);
}

AppError invalidCredentials()
{
    return AppError::unauthorized(QStringLiteral("Invalid credentials"));
}

AppError invalidRefreshToken()
{
    return AppError::unauthorized(QStringLiteral("Invalid refresh token"));
}

AppError userNotFound()
{
    return AppError::unauthorized(QStringLiteral("User not found"));
}

} // namespace

ApiRouter createAuthRouter(ServerContext &context)
{
    ApiRouter router;

    router.post("/auth/login", RouteGuard::publicRoute, [&context](ApiRequest &request) {
        const LoginRequest credentials = loginRequestFromBody(*readBodyValue(request));
        const QString &login = credentials.login;
        const QString &password = credentials.password;
        if (login.isEmpty())
            throw formatFailure(QStringLiteral("login is required"));
        // Refused before any hashing: an attacker's guesses cost the
        // server nothing once the login or the address is slowed down.
        LoginThrottle &throttle = context.loginThrottle();
        const std::string address = request.http().remote_addr;
        if (const auto wait = throttle.refusal(login, address)) {
            // Rounded up, so that a client which waits as told does not return too early: a count
            // of 1200 gives 2, and 1000 gives 1.
            const auto seconds = std::to_string((wait->count() + 999) / 1000);
            return jsonResponse(refusalAnswer(QStringLiteral("Слишком много неудачных попыток входа, повторите через ")
                                              + QString::fromStdString(seconds) + QStringLiteral(" с")),
                                429, {{"Retry-After", seconds}});
        }
        // The reserved login is settled before the users table is read, so a stored user of that
        // name would not be looked up here.
        const bool manager = isReservedServiceLogin(login);
        std::optional<AppUserRecord> user;
        bool accepted = false;
        // The check leaves its outcome in user and accepted. A false result means it did not run,
        // so the caller hears that the server is busy and no failure is counted against the login
        // or address.
        const bool hashed = throttle.withHashingSlot([&] {
            if (manager) {
                const QString stored = context.configHolder().currentPtr()->managerPassword;
                // Blank or kept in clear, the check would cost nothing.
                if (!crypto::isHashedSecret(stored))
                    AppUserPasswordCodec::spendVerification(password);
                accepted = managerPasswordMatches(password, stored);
            } else {
                // A user without a password logs in locally only: over the
                // network an empty password would be no credential at all.
                user = LocalUsersRepository(context.databases().main).authenticateWithPassword(login, password);
                accepted = user && user->hasPassword;
            }
        });
        if (!hashed)
            return jsonResponse(refusalAnswer(QStringLiteral("Сервер занят, повторите вход позже")), 503,
                                {{"Retry-After", "5"}});
        if (!accepted) {
            // An unknown login, a wrong password and a user without a password all end here with
            // the same answer, so the reply does not tell which it was.
            throttle.recordFailure(login, address);
            throw invalidCredentials();
        }
        throttle.recordSuccess(login, address);
        if (manager)
            return serviceManagerTokens(context);
        return userTokens(context, *user);
    });

    router.post("/auth/refresh", RouteGuard::publicRoute, [&context](ApiRequest &request) {
        const auto token = readRefreshCookie(request.header("Cookie"));
        if (!token || token->isEmpty())
            throw AppError::unauthorized(QStringLiteral("Refresh cookie required"));
        const auto holder = context.refreshTokens().validate(*token);
        if (!holder)
            throw invalidRefreshToken();
        // Validation and revocation are two steps: the token is spent by
        // whichever request revokes it, and only that one gets successors.
        if (holder->isServiceManager) {
            if (!context.refreshTokens().revoke(*token))
                throw invalidRefreshToken();
            return serviceManagerTokens(context);
        }
        if (!holder->userId)
            throw invalidRefreshToken();
        // The user is read again, so the new access token carries the present login and type
        // rather than those of the earlier login, and a user no longer found gets none.
        const auto user = LocalUsersRepository(context.databases().main).findById(*holder->userId);
        if (!user)
            throw userNotFound();
        if (!context.refreshTokens().revoke(*token))
            throw invalidRefreshToken();
        return userTokens(context, *user);
    });

    router.post("/auth/logout", RouteGuard::publicRoute, [&context](ApiRequest &request) {
        const auto token = readRefreshCookie(request.header("Cookie"));
        // The result of revoke is ignored and the cookie is cleared in any case, so logging out
        // twice, or without a cookie, still succeeds.
        if (token && !token->isEmpty())
            context.refreshTokens().revoke(*token);
        ApiResponse r;
        r.status = 200;
        r.body = "{\"ok\":true}";
        r.contentType = "application/json; charset=utf-8";
        r.setHeader("Set-Cookie", refreshClearCookieHeader().toStdString());
        return r;
    });

    // Held by the handler's capture, so the kept answers live on after this function returns and
    // are shared by the requests to this route.
    auto meAnswers = std::make_shared<MeAnswers>();
    router.get("/auth/me", RouteGuard::token, [&context, meAnswers](ApiRequest &request) {
        const JwtClaims &claims = request.jwtClaims();
        if (claims.isServiceManager) {
            return jsonResponse(auth_wire::serviceManagerMeAnswer());
        }
        if (!claims.sub)
            throw AppError::unauthorized(QStringLiteral("Требуется Authorization: Bearer"));
        const qint64 id = *claims.sub;
        // A valid token is not enough by itself: the id must still lead to a user, or the request
        // is refused.
        const auto user = context.userCache().find(
            id, [&] { return LocalUsersRepository(context.mainReader()).findById(id); });
        if (!user)
            throw userNotFound();
        return meAnswers->answerFor(*user);
    });

    return router;
}
