/*
 * Reads integers from a request's path and query through parseRouteInt; a bad path id throws a
 * format failure, while a bad query value comes back empty for the caller to judge.
 */
#include "server/http/route_params.h"

#include "server/http/json_http.h"

qint64 pathId(const ApiRequest &request, const char *name, const QString &refusal)
{
    if (const std::optional<qint64> id = parseRouteInt(request.pathParam(name)))
        return *id;
    throw formatFailure(refusal.isEmpty() ? QStringLiteral("Invalid ") + QString::fromLatin1(name) : refusal);
}

std::optional<qint64> queryInt(const ApiRequest &request, const char *name)
{
    return parseRouteInt(request.queryParam(name));
}

SummaryReportPart summaryReportPart(const ApiRequest &request, const char *idName, const QString &refusal)
{
    const auto summaryReportId = parseRouteInt(request.pathParam("summaryReportId"));
    const auto id = parseRouteInt(request.pathParam(idName));
    // One refusal covers both ids, so the answer does not tell which one failed.
    if (!summaryReportId || !id)
        throw formatFailure(refusal);
    return SummaryReportPart{*summaryReportId, *id};
}
