#include "shared/data/app_user_session.h"

AppUserSession::AppUserSession(std::optional<qint64> id, QString login, AppUserType userType,
                               QList<qint64> administrationIds, QList<qint64> summaryReportIds)
    : _id(id), _login(std::move(login)), _userType(userType), _administrationIds(std::move(administrationIds)),
      _summaryReportIds(std::move(summaryReportIds))
{
}

AppUserSession AppUserSession::serviceManager()
{
    return AppUserSession(std::nullopt, QStringLiteral("manager"), AppUserType::supervisor);
}

bool AppUserSession::isServiceManager() const
{
    return !_id.has_value() && _login == QLatin1String("manager");
}

bool AppUserSession::isSupervisor() const
{
    return isServiceManager() || _userType == AppUserType::supervisor;
}

std::optional<QList<qint64>> AppUserSession::administrationAccessFilter() const
{
    if (isServiceManager())
        return std::nullopt;
    return _administrationIds;
}

std::optional<QList<qint64>> AppUserSession::summaryReportAccessFilter() const
{
    if (isServiceManager())
        return std::nullopt;
    return _summaryReportIds;
}

bool AppUserSession::allowsAdministration(qint64 administrationId) const
{
    const auto filter = administrationAccessFilter();
    return !filter || filter->contains(administrationId);
}

bool AppUserSession::canOpenSummaryReports() const
{
    return isSupervisor() || !_summaryReportIds.isEmpty();
}
