/*
 * Has the server do the summing. The list returned by checkedSources is posted, not the caller's
 * own, and the config argument is ignored.
 */
#include "features/report_levels/data/remote_sub_reports_summing.h"

#include "features/report_levels/data/report_levels_wire.h"
#include "features/report_levels/data/sub_reports_merge_service.h"
#include "shared/api/orvanta_api_client.h"

void RemoteSubReportsSumming::sumIntoTarget(const AppRuntimeConfig &, const QList<qint64> &sourceIds,
                                            qint64 targetId)
{
    // The same argument errors as locally, without a round trip.
    const QList<qint64> sources = SubReportsMergeService::checkedSources(sourceIds, targetId);
    _client.postValue(reportLevelsPaths::sum(targetId), report_levels_wire::sumBody(sources));
}
