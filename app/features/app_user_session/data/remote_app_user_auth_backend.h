#pragma once

#include "features/app_user_session/data/app_user_auth_backend.h"
#include "features/app_user_session/data/app_user_lookup.h"

#include <memory>

class OrvantaApiClient;

// Logins through the server. A start resumes the stored access token, then
// the refresh cookie; otherwise a login is required, also on a server
// without users (the service manager then logs in with its password: the
// server hands out no token without credentials).
class RemoteAppUserAuthBackend : public AppUserAuthBackend {
public:
    RemoteAppUserAuthBackend(std::shared_ptr<OrvantaApiClient> apiClient, AppUserLookup users);

    // Only the question whether users exist lets a failure through; a
    // resume that fails for any other reason than an unreachable server
    // forgets the stored tokens and goes on.
    Start start() override;
    // Every failure of the request counts as a refusal.
    LoginOutcome login(const QString &login, const QString &password) override;
    void logout() override;
    bool loginRequiredWithoutUsers() const override { return true; }

private:
    std::optional<Start> resume();

    std::shared_ptr<OrvantaApiClient> _apiClient;
    AppUserLookup _users;
};
