#include "features/summary_reports/server/summary_reports_routes.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/summary_reports_wire.h"
#include "features/summary_reports/domain/summary_admin_tree.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/server_repository_factory.h"

namespace {

using namespace summary_reports_wire;

// The store of the request, on the caller's year pair.
LocalSummaryReportsRepository repo(const ApiRequest &request)
{
    const YearSqliteDatabases &databases = ServerRepositoryFactory::callerDatabases(request);
    return LocalSummaryReportsRepository(databases.main, databases.userFormData);
}

int sessionYear(const ApiRequest &request)
{
    return request.api().config.year;
}

ApiResponse invalidId()
{
    return jsonError(QStringLiteral("Некорректный идентификатор"), 400);
}

ApiResponse notFound()
{
    return jsonError(QStringLiteral("Запись не найдена"), 404);
}

// The service manager, or a caller to whom the report is assigned.
bool maySee(const ApiRequest &request, qint64 summaryReportId)
{
    const auto filter = request.api().userSession.summaryReportAccessFilter();
    return !filter || filter->contains(summaryReportId);
}

ApiResponse forbidden()
{
    return jsonError(QStringLiteral("Нет доступа к сводному отчёту"), 403);
}

ApiResponse reportAnswer(const LocalSummaryReportsRepository &r, qint64 id, int status = 200)
{
    const std::optional<SummaryReport> stored = r.loadById(id);
    if (!stored)
        return notFound();
    return jsonResponse(summaryReportToJson(*stored), status);
}

} // namespace

ApiRouter createSummaryReportsRouter()
{
    ApiRouter router;

    // 1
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
        return jsonResponse(reportsAnswer(reports));
    });

    // 2
    router.post("/summary-reports", RouteGuard::supervisor, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const QString title = titleFromJson(body);
        auto r = repo(request);
        return reportAnswer(r, r.insertReport(title), 201);
    });

    // 3
    router.patch("/summary-reports/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        const PatchRequest patch = patchRequestFromJson(readJsonBody(request));
        auto r = repo(request);
        if (!r.loadById(*id))
            return notFound();
        if (patch.includeAdministration)
            r.updateIncludeAdministration(*id, *patch.includeAdministration);
        else
            r.updateReportHeader(*id, patch.title, patch.orvanta1Id, patch.useForCalculatedForms);
        return reportAnswer(r, *id);
    });

    // 4
    router.del("/summary-reports", RouteGuard::supervisor, [](ApiRequest &request) {
        const QList<qint64> ids = idsFromJson(readJsonBody(request));
        repo(request).deleteReports(ids);
        ApiResponse r;
        r.status = 204;
        return r;
    });

    // 5
    router.get("/summary-reports/<id>/export-legacy", RouteGuard::token, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        const auto year = request.hasQueryParam("year") ? parseRouteInt(request.queryParam("year")) : std::nullopt;
        if (!year)
            return jsonError(QStringLiteral("Параметр запроса year обязателен"), 400);
        if (!maySee(request, *id))
            return forbidden();
        const bool isRps = !request.hasQueryParam("format")
                           || QString::fromStdString(request.queryParam("format")).toLower() == QLatin1String("rps");
        return jsonResponse(exportAnswer(repo(request).exportSummaryDataLegacyFile(*id, isRps, int(*year))));
    });

    // 6
    router.post("/summary-reports/<id>/import-legacy", RouteGuard::token, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        if (!maySee(request, *id))
            return forbidden();
        const ImportRequest import = importRequestFromJson(readJsonBody(request));
        auto r = repo(request);
        if (!r.loadById(*id))
            return notFound();
        r.importSummaryDataLegacyFile(import.isRps, *id, import.text, int(import.year.value_or(sessionYear(request))));
        return reportAnswer(r, *id);
    });

    // 7
    router.post("/summary-reports/<id>/recalculate", RouteGuard::token, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        if (!maySee(request, *id))
            return forbidden();
        auto r = repo(request);
        if (!r.loadById(*id))
            return notFound();
        r.recalculate(*id, sessionYear(request));
        return reportAnswer(r, *id);
    });

    // The organisations a summary counts, for the per-organisation exports
    // of a remote client: only those the caller may see.
    router.get("/summary-reports/<id>/included-hospitals", RouteGuard::token, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        if (!maySee(request, *id))
            return forbidden();
        auto r = repo(request);
        const std::optional<SummaryReport> report = r.loadById(*id);
        if (!report)
            return notFound();
        const QList<SummaryAdminNode> tree = r.loadAdministrationTree();
        QHash<qint64, QString> titles;
        std::function<void(const QList<SummaryAdminNode> &)> index = [&](const QList<SummaryAdminNode> &nodes) {
            for (const SummaryAdminNode &n : nodes) {
                titles.insert(n.id, n.title);
                index(n.children);
            }
        };
        index(tree);
        const AppUserSession &session = request.api().userSession;
        QList<QPair<qint64, QString>> hospitals;
        for (qint64 leaf : expandSelectedToLeafHospitalIds(
                 tree, QSet<qint64>(report->includeAdministration.begin(), report->includeAdministration.end())))
            if (session.isSupervisor() || session.allowsAdministration(leaf))
                hospitals.append({leaf, titles.value(leaf)});
        return jsonResponse(includedHospitalsAnswer(hospitals));
    });

    return router;
}
