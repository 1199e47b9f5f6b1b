#include "features/app_user_session/data/remote_app_user_auth_backend.h"

#include "features/app_user_session/data/app_user_session_wire.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/api/server_connection_error.h"
#include "shared/services/logging/app_logger.h"

namespace {
const QString kTag = QStringLiteral("AppUserSession");
}

RemoteAppUserAuthBackend::RemoteAppUserAuthBackend(std::shared_ptr<OrvantaApiClient> apiClient,
                                                   AppUserLookup users)
    : _apiClient(std::move(apiClient)), _users(std::move(users))
{
}

std::optional<AppUserAuthBackend::Start> RemoteAppUserAuthBackend::resume()
{
    try {
        Start start;
        start.session = appUserSessionFromAuthUser(authAnswerUser(*_apiClient->authMeValue()));
        start.hasUsers = _users.hasAnyUsers();
        return start;
    } catch (const std::exception &e) {
        // An unreachable server says nothing about the stored login: keep it
        // for the retry instead of logging the user out.
        if (isServerConnectionError(e))
            throw;
        AppLogger::instance().info(QStringLiteral("Сохранённый вход не восстановлен: ") + exceptionText(e), kTag);
        _apiClient->clearAuth();
        return std::nullopt;
    }
}

AppUserAuthBackend::Start RemoteAppUserAuthBackend::start()
{
    if (_apiClient->restoreAccessTokenFromStorage()) {
        if (auto resumed = resume())
            return *resumed;
    }
    if (_apiClient->refreshAccessToken()) {
        if (auto resumed = resume())
            return *resumed;
    }
    Start start;
    start.hasUsers = _users.hasAnyUsers();
    return start;
}

AppUserAuthBackend::LoginOutcome RemoteAppUserAuthBackend::login(const QString &login, const QString &password)
{
    LoginOutcome outcome;
    try {
        outcome.session = appUserSessionFromAuthUser(authAnswerUser(*_apiClient->loginValue(login, password)));
        outcome.hasUsers = true;
    } catch (const std::exception &) {
        // The server's refusal, a lost connection and an unreadable answer
        // all read as "Неверное имя или пароль"; the password is not logged.
        // Tokens of an answer whose user could not be read are not kept.
        outcome.session.reset();
        _apiClient->clearAuth();
    }
    return outcome;
}

void RemoteAppUserAuthBackend::logout()
{
    _apiClient->logout();
}
