#pragma once

#include "shared/data/app_user_type.h"

#include <QString>
#include <optional>

// What a valid access token says about its caller.
struct JwtClaims {
    std::optional<qint64> sub; // none for the service manager
    QString login;             // never empty in a valid token
    AppUserType userType = AppUserType::user;
    bool isServiceManager = false;

    bool operator==(const JwtClaims &) const = default;
};
