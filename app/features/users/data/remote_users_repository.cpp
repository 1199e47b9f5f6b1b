/*
 * Carries out the user operations as server requests and decodes the answers with the wire
 * functions. Lookups of one user search the full list from listUsers, and no list is kept here
 * between calls. Server failures are turned back into what the local store would give where
 * callers rely on it: a refused login becomes an empty result, and a refused save an AppError.
 */
#include "features/users/data/remote_users_repository.h"

#include "core/utils/app_error.h"
#include "features/users/data/users_wire.h"
#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_api_client.h"

bool RemoteUsersRepository::hasAnyUsers() const
{
    return usersAnyAnswerFromJson(*_apiClient.getValue(users_wire::anyPath()));
}

QList<AppUserRecord> RemoteUsersRepository::listUsers() const
{
    return usersListAnswerFromJson(*_apiClient.getValue(users_wire::listPath()));
}

std::optional<AppUserRecord> RemoteUsersRepository::findById(qint64 id) const
{
    for (const AppUserRecord &u : listUsers()) {
        if (u.id == id)
            return u;
    }
    return std::nullopt;
}

std::optional<AppUserRecord> RemoteUsersRepository::findByLogin(const QString &login) const
{
    const QString trimmed = login.trimmed();
    if (namesNoStoredUser(trimmed))
        return std::nullopt;
    // Lower-cased once outside the loop; each listed login is folded the same way before the
    // comparison.
    const QString folded = trimmed.toLower();
    for (const AppUserRecord &u : listUsers()) {
        if (u.login.toLower() == folded)
            return u;
    }
    return std::nullopt;
}

std::optional<AppUserRecord> RemoteUsersRepository::authenticate(const QString &login, const QString &password) const
{
    JsonHolder answer;
    try {
        answer = _apiClient.loginValue(login, password);
    } catch (const HttpClientError &e) {
        // Only 401 means the login or password was refused. Other statuses, such as 500, are
        // passed on so that a server failure is not mistaken for a wrong password.
        if (e.statusCode() == 401)
            return std::nullopt;
        throw;
    }
    return storedUserOfLoginAnswer(*answer);
}

AppUserRecord RemoteUsersRepository::save(const AppUserDraft &draft, const std::optional<UserUiConfig> &) const
{
    // Called just for its checks, as the returned login is dropped: a draft it refuses fails here,
    // before any request is sent.
    saveableLogin(draft);
    const JsonHolder body = users_wire::draftBody(draft);
    JsonHolder answer;
    try {
        // An id selects a PATCH on that user's path, no id a POST to the list path. Initial
        // preferences are not sent.
        answer = draft.id ? _apiClient.patchValue(users_wire::userPath(*draft.id), body)
                          : _apiClient.postValue(users_wire::listPath(), body);
    } catch (const HttpClientError &e) {
        // The server's store refused the save, or lost the user it saved:
        // the caller gets the store's own failure, as locally ("login
        // already exists", "User not found after save").
        const std::optional<QString> refusal = e.errorText();
        if (!refusal)
            throw;
        AppError failure =
            AppError::fromFullText(*refusal, e.statusCode() == 400 ? AppError::Kind::InvalidArgument : e.kind());
        // A 400 or 409 with an error text is always converted; another status is converted only if
        // the text yields a State failure. Otherwise the bare throw passes on the original
        // HttpClientError with its type intact.
        if (e.statusCode() != 400 && e.statusCode() != 409 && failure.kind() != AppError::Kind::State)
            throw;
        failure.setDetail(e.message());
        throw failure;
    }
    return users_wire::savedUserFromAnswer(*answer);
}

void RemoteUsersRepository::softDelete(qint64 id) const
{
    _apiClient.deleteJson(users_wire::userPath(id));
}
