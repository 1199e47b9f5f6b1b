#pragma once

#include "features/users/data/users_repository.h"

class OrvantaApiClient;

// The server's users through its /app-users routes. It borrows the client:
// its owner keeps it alive.
class RemoteUsersRepository final : public UsersRepository {
public:
    explicit RemoteUsersRepository(OrvantaApiClient &apiClient) : _apiClient(apiClient) {}

    bool hasAnyUsers() const override;
    QList<AppUserRecord> listUsers() const override;
    std::optional<AppUserRecord> findById(qint64 id) const override;
    // Unicode case folding of the listed logins (the server's own look-up
    // folds only A–Z).
    std::optional<AppUserRecord> findByLogin(const QString &login) const override;
    // The server's login: a refusal with 401 gives none, and so does the
    // service manager; the client keeps the tokens of a success. The server
    // lets no stored user without a password in.
    std::optional<AppUserRecord> authenticate(const QString &login, const QString &password) const override;
    // The server seeds a new user's preferences itself: initialUi is not sent.
    AppUserRecord save(const AppUserDraft &draft,
                       const std::optional<UserUiConfig> &initialUi = std::nullopt) const override;
    void softDelete(qint64 id) const override;

private:
    OrvantaApiClient &_apiClient;
};
