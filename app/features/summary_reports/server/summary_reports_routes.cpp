#include "features/summary_reports/server/summary_reports_routes.h"

#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/summary_reports_wire.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/server_repository_factory.h"

namespace {

// The store of the request, on the caller's year pair.
LocalSummaryReportsRepository repo(const ApiRequest &request)
{
    const YearSqliteDatabases &databases = ServerRepositoryFactory::callerDatabases(request);
    return LocalSummaryReportsRepository(databases.main, databases.userFormData);
}

} // namespace

ApiRouter createSummaryReportsRouter()
{
    ApiRouter router;

    router.get("/summary-reports", RouteGuard::token, [](ApiRequest &request) {
        QList<SummaryReport> reports = repo(request).loadAll();
        if (request.queryParam("forCalculatedForms") == "1") {
            reports.removeIf([](const SummaryReport &r) { return !r.useForCalculatedForms; });
        }
        const AppUserSession &session = request.api().userSession;
        const bool forAdmin = request.queryParam("forAdmin") == "1" && session.isSupervisor();
        if (!forAdmin)
            reports = session.filterVisibleSummaryReports<SummaryReport>(reports,
                                                                         [](const SummaryReport &r) { return r.id; });
        return jsonResponse(summary_reports_wire::reportsAnswer(reports));
    });

    return router;
}
