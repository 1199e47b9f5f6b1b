/*
 * Answers the HTTP requests about summary reports: listing, creating, changing, deleting,
 * exchanging files, summing, and the breakdown by organisation. Each handler builds its repository
 * from the request, so the caller's year databases and rights apply to that request. Handlers with
 * a report in the path check the right to it before they read or change it, while deletion hands
 * its ids to a repository that knows the caller. Refusals are thrown, not returned. Creating,
 * patching, importing and recalculating a whole report end by reading it back for the answer.
 */
#include "features/summary_reports/server/summary_reports_routes.h"

#include "core/utils/app_error.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/summary_reports_wire.h"
#include "server/http/route_params.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/server_context.h"
#include "server/server_repository_factory.h"

#include <QFileInfo>
#include <QSet>

namespace {

using namespace summary_reports_wire;
namespace held = summary_reports_wire::held;

// Whether two connections are on one file.
bool sameFile(const LocalDatabase &a, const LocalDatabase &b)
{
    // canonicalFilePath resolves links and relative parts, so two spellings of one file compare
    // equal. It is empty for a file that does not exist, and the test below keeps two missing
    // files from counting as one.
    const QString pa = QFileInfo(a.path()).canonicalFilePath();
    return !pa.isEmpty() && pa == QFileInfo(b.path()).canonicalFilePath();
}

// The store of the request, on the caller's year pair, applying the
// caller's rights. The users and their assignments live in the server's own
// main database; a report created for the caller can be assigned to her
// only where that is the caller's main database too (elsewhere the same id
// would name another year's report).
LocalSummaryReportsRepository repo(const ApiRequest &request, const ServerContext *creatingFor = nullptr)
{
    const YearSqliteDatabases &databases = ServerRepositoryFactory::callerDatabases(request);
    // Both connections are needed: the repository is given the two of them, and main is
    // dereferenced below when a report is being created.
    if (!databases.main || !databases.userFormData)
        throw AppError::state(QStringLiteral("Год вызывающего не открыт"));
    LocalSummaryReportsRepository r(databases.main, databases.userFormData);
    // The second argument is true only when creatingFor was passed and its main file is the
    // caller's. Every route but the creating one leaves creatingFor out and so gets false.
    r.setCaller(request.api().userSession,
                creatingFor && sameFile(*databases.main, *creatingFor->databases().main));
    return r;
}

// Summing and the breakdown take their year from here; an import does so only when its body names
// none, and the export wants the year in the query instead.
int sessionYear(const ApiRequest &request)
{
    return request.api().config.year;
}

// Handlers call this first, so a path id that is not an integer is refused before the right to the
// report or its existence is looked at.
qint64 pathId(const ApiRequest &request)
{
    const auto id = parseRouteInt(request.pathParam("id"));
    if (!id)
        throw formatFailure(QStringLiteral("Invalid id"));
    return *id;
}

AppError notFound()
{
    return AppError::notFound(QStringLiteral("Not found"));
}

// No filter means no restriction; a filter must contain the id. With a filter of 3 and 8, report 8
// passes and report 5 is forbidden, whether or not it exists, because nothing has been looked up
// yet.
void requireRight(const ApiRequest &request, qint64 summaryReportId)
{
    const auto filter = request.api().userSession.summaryReportAccessFilter();
    if (filter && !filter->contains(summaryReportId))
        throw AppError::forbidden(LocalSummaryReportsRepository::noRightText());
}

// A report and one of its forms or tables, from the path of the summing
// and breakdown routes; the caller needs the report's right.
SummaryReportPart reportPart(const ApiRequest &request, const char *idName, const QString &invalidText)
{
    // The path is parsed before the right is checked, since the report id comes out of the
    // parsing.
    const SummaryReportPart part = summaryReportPart(request, idName, invalidText);
    requireRight(request, part.summaryReportId);
    return part;
}

const QString kInvalidReportOrTable = QStringLiteral("Invalid summaryReportId or tableId");
const QString kInvalidReportOrForm = QStringLiteral("Invalid summaryReportId or formId");

// Reads the report again rather than echoing the request, so the answer carries what the store now
// holds; a report gone by then ends in not found.
ApiResponse reportAnswer(const LocalSummaryReportsRepository &r, qint64 id, int status = 200)
{
    const std::optional<SummaryReport> stored = r.loadById(id);
    if (!stored)
        throw notFound();
    return jsonResponse(held::summaryReportToJson(*stored), status);
}

} // namespace

ApiRouter createSummaryReportsRouter(ServerContext &context)
{
    ApiRouter router;
    // The handlers run after this function has returned, so the creating one keeps this pointer;
    // the context has to outlive the router.
    ServerContext *server = &context;

    // 1
    router.get("/summary-reports", RouteGuard::token, [](ApiRequest &request) {
        QList<SummaryReport> reports = repo(request).loadAll(request.queryParam("forAdmin") == "1");
        // This flag narrows the list already read; any value other than "1" leaves it whole.
        if (request.queryParam("forCalculatedForms") == "1")
            reports.removeIf([](const SummaryReport &r) { return !r.useForCalculatedForms; });
        return jsonResponse(held::reportsAnswer(reports));
    });

    // 2
    router.post("/summary-reports", RouteGuard::supervisor, [server](ApiRequest &request) {
        const QString title = titleFromJson(*readBodyValue(request));
        auto r = repo(request, server);
        const qint64 id = r.insertReport(title);
        // The creator's next request must see the new assignment, not the
        // user as cached a moment ago.
        if (const std::optional<qint64> user = request.api().userSession.id())
            server->userCache().drop(*user);
        return reportAnswer(r, id, 201);
    });

    // 3
    router.patch("/summary-reports/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 id = pathId(request);
        const PatchRequest patch = patchRequestFromJson(*readBodyValue(request));
        auto r = repo(request);
        // The right comes before existence: a report outside the caller's filter is forbidden, and
        // not found is the answer only for one she has the right to.
        requireRight(request, id);
        if (!r.loadById(id))
            throw notFound();
        // A patch does one of two things. When it carries a composition, that alone is stored; the
        // title, the id text and the flag are written only by a patch without one.
        if (patch.includeAdministration)
            r.updateIncludeAdministration(id, *patch.includeAdministration);
        else
            r.updateReportHeader(id, patch.title, patch.orvanta1Id, patch.useForCalculatedForms);
        return reportAnswer(r, id);
    });

    // 4
    router.del("/summary-reports", RouteGuard::supervisor, [](ApiRequest &request) {
        const QList<qint64> ids = idsFromJson(*readBodyValue(request));
        repo(request).deleteReports(ids);
        // A 204 answer has no body, so the status is set on an empty response instead of going
        // through jsonResponse.
        ApiResponse r;
        r.status = 204;
        return r;
    });

    // 5
    router.get("/summary-reports/<id>/export-legacy", RouteGuard::token, [](ApiRequest &request) {
        const qint64 id = pathId(request);
        // A missing year and one that is not a number both end as none here, and so in the same
        // format failure.
        const auto year = request.hasQueryParam("year") ? parseRouteInt(request.queryParam("year")) : std::nullopt;
        if (!year)
            throw formatFailure(QStringLiteral("year query parameter is required"));
        requireRight(request, id);
        // True without a format parameter and for rps in any letter case; another format name
        // gives false.
        const bool isRps = !request.hasQueryParam("format")
                           || QString::fromStdString(request.queryParam("format")).toLower() == QLatin1String("rps");
        return jsonResponse(held::exportAnswer(repo(request).exportSummaryDataLegacyFile(id, isRps, int(*year))));
    });

    // 6
    router.post("/summary-reports/<id>/import-legacy", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 id = pathId(request);
        const ImportRequest import = importRequestFromJson(*readBodyValue(request));
        requireRight(request, id);
        auto r = repo(request);
        if (!r.loadById(id))
            throw notFound();
        // A year in the body wins over the session's year.
        r.importSummaryDataLegacyFile(import.isRps, id, import.text, int(import.year.value_or(sessionYear(request))));
        return reportAnswer(r, id);
    });

    // 7
    router.post("/summary-reports/<id>/recalculate", RouteGuard::token, [](ApiRequest &request) {
        const qint64 id = pathId(request);
        requireRight(request, id);
        auto r = repo(request);
        if (!r.loadById(id))
            throw notFound();
        r.recalculate(id, sessionYear(request));
        return reportAnswer(r, id);
    });

    // The organisations a summary counts, for the per-organisation exports
    // of a remote client: only those the caller may see.
    router.get("/summary-reports/<id>/included-hospitals", RouteGuard::token, [](ApiRequest &request) {
        const qint64 id = pathId(request);
        requireRight(request, id);
        auto r = repo(request);
        if (!r.loadById(id))
            throw notFound();
        const AppUserSession &session = request.api().userSession;
        QList<QPair<qint64, QString>> hospitals;
        // The store's order is kept, and a caller allowed none of the organisations gets an empty
        // list, not an error.
        for (const SummaryIncludedHospital &h : r.loadSummaryIncludedHospitals(id))
            if (session.isSupervisor() || session.allowsAdministration(h.id))
                hospitals.append({h.id, h.title});
        return jsonResponse(held::includedHospitalsAnswer(hospitals));
    });

    router.get("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/lpu-breakdown", RouteGuard::token,
               [](ApiRequest &request) {
                   const SummaryReportPart s = reportPart(request, "tableId", kInvalidReportOrTable);
                   const auto kind =
                       formTableSummaryBreakdownKindFromName(QString::fromStdString(request.queryParam("kind")));
                   const auto column = queryInt(request, "gridCol");
                   const auto row = queryInt(request, "gridRow");
                   // An unknown kind and a missing coordinate are both none, so one check covers
                   // them. It tests presence, not the number: column 0 or row 0 passes.
                   if (!kind || !column || !row)
                       throw formatFailure(QStringLiteral("kind, gridCol and gridRow query parameters are required"));
                   // Stays unset when the session has no administration filter; a filter without
                   // entries becomes an empty set, which is a different thing to pass on.
                   std::optional<QSet<qint64>> visible;
                   if (const auto filter = request.api().userSession.administrationAccessFilter())
                       visible = QSet<qint64>(filter->begin(), filter->end());
                   const auto table = repo(request).loadSummaryLpuBreakdownVisibleTo(
                       *column, *row, *kind, s.summaryReportId, s.id, sessionYear(request), visible);
                   if (!table)
                       throw AppError::notFound(QStringLiteral("Breakdown not available"));
                   return jsonResponse(held::breakdownAnswer(*table));
               });

    router.post("/form-data-entry/summary-reports/<summaryReportId>/tables/<tableId>/recalculate", RouteGuard::token,
                [](ApiRequest &request) {
                    const SummaryReportPart s = reportPart(request, "tableId", kInvalidReportOrTable);
                    return jsonResponse(held::recalculatedTableAnswer(
                        repo(request).recalculateSummaryTable(s.summaryReportId, s.id, sessionYear(request))));
                });

    router.post("/form-data-entry/summary-reports/<summaryReportId>/forms/<formId>/recalculate", RouteGuard::token,
                [](ApiRequest &request) {
                    const SummaryReportPart s = reportPart(request, "formId", kInvalidReportOrForm);
                    // The form id goes first and the report id second, the other way round from
                    // recalculateSummaryTable; the compiler would not notice a swap.
                    repo(request).recalculateSummaryForm(s.id, s.summaryReportId, sessionYear(request));
                    return jsonResponse(held::okAnswer());
                });

    return router;
}
