#pragma once

#include "shared/data/app_user_type.h"

#include <QList>
#include <QString>
#include <optional>

// What an edit of a user sends to the users store.
struct AppUserDraft {
    std::optional<qint64> id; // none: a new user
    QString login;
    AppUserType userType = AppUserType::user;
    // Taken as sets: order and repeats do not matter.
    QList<qint64> administrationIds;
    QList<qint64> summaryReportIds;
    std::optional<QString> newPassword;
    // Removes the password; wins over a new password given with it.
    bool clearPassword = false;

    bool operator==(const AppUserDraft &) const = default;
};
