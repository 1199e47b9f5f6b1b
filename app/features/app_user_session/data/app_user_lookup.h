#pragma once

#include "shared/data/app_user_session.h"

#include <QString>
#include <functional>
#include <optional>

// What a login asks of the stored users. The composition root binds it to
// the users feature's store, so the session stands on no feature: the users
// screen, which needs the session, sits above it. Each call runs on the
// session service's worker and builds the store on the pair open then.
struct AppUserLookup {
    std::function<bool()> hasAnyUsers;
    // The session of the user with this login and password; none: refused.
    std::function<std::optional<AppUserSession>(const QString &login, const QString &password)> authenticate;
};
