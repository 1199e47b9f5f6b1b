/*
 * Passes the sum on to SubReportsMergeService with a runner that calls the job in place, so no
 * further suspension is set up around it.
 */
#include "features/report_levels/data/local_sub_reports_summing.h"

#include "features/report_levels/data/sub_reports_merge_service.h"

void LocalSubReportsSumming::sumIntoTarget(const AppRuntimeConfig &config, const QList<qint64> &sourceIds,
                                           qint64 targetId)
{
    // The caller runs this inside the session's suspension already.
    SubReportsMergeService::sumIntoTarget(_applicationRoot, config, sourceIds, targetId,
                                          [](const std::function<void()> &job) { job(); });
}
