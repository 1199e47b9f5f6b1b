#pragma once

#include "shared/data/app_user_session.h"
#include "shared/data/app_user_type.h"

#include <QList>
#include <QString>

// A stored user as callers see it. The password hash and salt never leave
// the users store; only whether a password is set.
struct AppUserRecord {
    qint64 id = 0;
    QString login;
    AppUserType userType = AppUserType::user;
    // Ascending, without repeats.
    QList<qint64> administrationIds;
    QList<qint64> summaryReportIds;
    bool hasPassword = false;

    bool operator==(const AppUserRecord &) const = default;
};

// The session of a stored user who has logged in.
inline AppUserSession appUserSessionOf(const AppUserRecord &record)
{
    return AppUserSession(record.id, record.login, record.userType, record.administrationIds, record.summaryReportIds);
}
