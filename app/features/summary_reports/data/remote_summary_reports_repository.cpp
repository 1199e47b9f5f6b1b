#include "features/summary_reports/data/remote_summary_reports_repository.h"

#include "features/summary_reports/data/summary_reports_wire.h"
#include "shared/api/orvanta_api_client.h"

QList<SummaryReport> RemoteSummaryReportsRepository::loadAll(bool forUserAdmin) const
{
    ApiQuery query;
    if (forUserAdmin)
        query.append({QStringLiteral("forAdmin"), QStringLiteral("1")});
    return summary_reports_wire::reportsFromAnswer(_client.getJson(summary_reports_wire::collectionPath(), query));
}
