#pragma once

#include "shared/data/app_user_type.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// isReservedServiceLogin lives with the other service-login helpers.
#include "shared/data/service_login.h"

// The identity of a logged-in caller. The service manager is the one session
// without a user id; it is never filtered.
class AppUserSession {
public:
    AppUserSession() = default;
    AppUserSession(std::optional<qint64> id, QString login, AppUserType userType,
                   QList<qint64> administrationIds = {}, QList<qint64> summaryReportIds = {});

    static AppUserSession serviceManager();

    const std::optional<qint64> &id() const { return _id; }
    const QString &login() const { return _login; }
    AppUserType userType() const { return _userType; }
    const QList<qint64> &administrationIds() const { return _administrationIds; }
    const QList<qint64> &summaryReportIds() const { return _summaryReportIds; }

    bool isServiceManager() const;
    bool isSupervisor() const;
    // None: no restriction (the service manager only). Supervisors are
    // restricted to their own assignments like any user.
    std::optional<QList<qint64>> administrationAccessFilter() const;
    std::optional<QList<qint64>> summaryReportAccessFilter() const;
    bool allowsAdministration(qint64 administrationId) const;
    bool canOpenSummaryReports() const;

    template <typename T>
    QList<T> filterVisibleSummaryReports(const QList<T> &items, const std::function<qint64(const T &)> &idOf) const
    {
        const auto filter = summaryReportAccessFilter();
        if (!filter)
            return items;
        QList<T> visible;
        for (const T &item : items) {
            if (filter->contains(idOf(item)))
                visible.append(item);
        }
        return visible;
    }

    bool operator==(const AppUserSession &) const = default;

private:
    std::optional<qint64> _id;
    QString _login;
    AppUserType _userType = AppUserType::user;
    QList<qint64> _administrationIds;
    QList<qint64> _summaryReportIds;
};
