/*
 * Serves the report levels by translating calls into requests to the server. Lookups by id or
 * title have no request of their own: they fetch the whole list and search it here, so each costs
 * a round trip. Renaming and moving patch the same path and differ in the body alone.
 */
#include "features/report_levels/data/remote_sub_reports_repository.h"

#include "core/utils/app_error.h"
#include "features/report_levels/data/report_levels_wire.h"
#include "shared/api/orvanta_api_client.h"

QList<SubReport> RemoteSubReportsRepository::listActiveOrderedBySort()
{
    return subReportListFromJson(*_client.getValue(reportLevelsPaths::kList));
}

std::optional<QString> RemoteSubReportsRepository::loadActiveTitleById(qint64 id)
{
    for (const SubReport &level : listActiveOrderedBySort())
        if (level.id == id)
            return level.title;
    return std::nullopt;
}

qint64 RemoteSubReportsRepository::insertActive(const QString &title)
{
    return subReportIdFromAnswer(*_client.postValue(reportLevelsPaths::kList, report_levels_wire::titleBody(title)));
}

void RemoteSubReportsRepository::updateActiveTitle(qint64 id, const QString &title)
{
    _client.patchValue(reportLevelsPaths::level(id), report_levels_wire::titleBody(title));
}

// Both sides are trimmed before comparing, so " North " matches "North". The answer holds for the
// moment of the fetch; another client may add the title afterwards.
bool RemoteSubReportsRepository::existsActiveWithTitle(const QString &title)
{
    const QString wanted = title.trimmed();
    for (const SubReport &level : listActiveOrderedBySort())
        if (level.title.trimmed() == wanted)
            return true;
    return false;
}

// Skips the level's own id, so a level can keep its title when it is renamed.
bool RemoteSubReportsRepository::existsActiveWithTitleExcludingId(const QString &title, qint64 id)
{
    const QString wanted = title.trimmed();
    for (const SubReport &level : listActiveOrderedBySort())
        if (level.id != id && level.title.trimmed() == wanted)
            return true;
    return false;
}

void RemoteSubReportsRepository::markDeleted(qint64 id)
{
    _client.deleteJson(reportLevelsPaths::level(id));
}

// Fails before any request is sent.
void RemoteSubReportsRepository::deleteById(qint64)
{
    throw AppError::state(QStringLiteral("Операция доступна только на локальной базе года"));
}

void RemoteSubReportsRepository::moveUp(qint64 id)
{
    // true in the move body means up; moveDown sends false.
    _client.patchValue(reportLevelsPaths::level(id), report_levels_wire::moveBody(true));
}

void RemoteSubReportsRepository::moveDown(qint64 id)
{
    _client.patchValue(reportLevelsPaths::level(id), report_levels_wire::moveBody(false));
}
