#include "features/indicators/server/indicators_routes.h"

#include "features/indicators/data/indicators_wire.h"
#include "features/indicators/server/indicators_server_repository.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/http/route_params.h"

#include <QSet>

namespace wire = indicators_wire;
namespace held = indicators_wire::held;

namespace {

bool hasNode(const QList<IndicatorMethodologyTreeNode> &nodes, qint64 id)
{
    for (const IndicatorMethodologyTreeNode &node : nodes)
        if (node.record.id == id || hasNode(node.children, id))
            return true;
    return false;
}

// A route with a methodology id: the id checked first, before the body.
ApiRouteHandler withId(std::function<ApiResponse(ApiRequest &, qint64)> work)
{
    return [work = std::move(work)](ApiRequest &request) { return work(request, pathId(request, "id")); };
}

} // namespace

ApiRouter createIndicatorsRouter()
{
    ApiRouter router;

    // 1
    router.get("/indicators/tree", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(held::treeAnswer(indicatorsRepositoryFor(request)->loadMethodologyTree()));
    });

    // 2
    router.post("/indicators", RouteGuard::supervisor, [](ApiRequest &request) {
        const wire::InsertRequest insert = wire::insertRequestFromBody(*readBodyValue(request));
        return jsonResponse(held::idAnswer(indicatorsRepositoryFor(request)->insert(insert.parentId, insert.title)),
                            201);
    });

    // 3
    router.patch("/indicators/<id>", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                     const QString title = wire::titleFromBody(*readBodyValue(request));
                     indicatorsRepositoryFor(request)->updateTitle(id, title);
                     return jsonResponse(held::okAnswer());
                 }));

    // 4
    router.del("/indicators/<id>", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                   indicatorsRepositoryFor(request)->deleteById(id);
                   return jsonResponse(held::okAnswer());
               }));

    // 5
    router.get("/indicators/<id>/titles", RouteGuard::token, withId([](ApiRequest &request, qint64 id) {
                   return jsonResponse(held::titlesAnswer(indicatorsRepositoryFor(request)->loadTitles(id)));
               }));

    // 6
    router.put("/indicators/<id>/titles", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                   const wire::AxisTitleRequest b = wire::axisTitleRequestFromBody(*readBodyValue(request));
                   indicatorsRepositoryFor(request)->upsertAxisTitle(id, b.type, b.axisIndex, b.title, b.size);
                   return jsonResponse(held::okAnswer());
               }));

    // 7
    router.post("/indicators/<id>/titles/insert", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                    const wire::AxisTitleRequest b = wire::axisTitleRequestFromBody(*readBodyValue(request));
                    try {
                        indicatorsRepositoryFor(request)->insertAxis(id, b.type, b.axisIndex, b.title, b.size);
                    } catch (const AppError &e) {
                        // The refusal of the header axis is answered in its full form, name and
                        // value included; any other refusal of an argument in the common form.
                        if (b.axisIndex >= 1 || e.kind() != AppError::Kind::InvalidArgument
                            || e.argumentName().isEmpty())
                            throw;
                        throw formatFailure(e.fullText());
                    }
                    return jsonResponse(held::okAnswer());
                }));

    // 8
    router.del("/indicators/<id>/titles", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                   const std::string type = request.hasQueryParam("type") ? request.queryParam("type") : std::string();
                   const auto axisIndex = queryInt(request, "axisIndex");
                   if (QString::fromStdString(type).trimmed().isEmpty() || !axisIndex)
                       throw formatFailure(QStringLiteral("type and axisIndex query parameters are required"));
                   try {
                       indicatorsRepositoryFor(request)->deleteAxis(
                           id, indicatorTitleAxisTypeFromName(QString::fromStdString(type)), *axisIndex);
                   } catch (const AppError &e) {
                       // The refusal of the header axis is answered by its message alone; any
                       // other refusal of an argument names its key, as everywhere.
                       if (*axisIndex >= 1 || e.kind() != AppError::Kind::InvalidArgument
                           || e.argumentName().isEmpty())
                           throw;
                       throw formatFailure(e.message());
                   }
                   return jsonResponse(held::okAnswer());
               }));

    // 9
    router.get("/indicators/<id>/formulas", RouteGuard::token, withId([](ApiRequest &request, qint64 id) {
                   return jsonResponse(held::formulasAnswer(indicatorsRepositoryFor(request)->loadFormulas(id)));
               }));

    // 10
    router.put("/indicators/<id>/formulas", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                   const wire::FormulaCellRequest cell = wire::formulaCellRequestFromBody(*readBodyValue(request));
                   indicatorsRepositoryFor(request)->upsertFormulaCell(id, cell.row, cell.column, cell.formula);
                   return jsonResponse(held::okAnswer());
               }));

    // 11
    router.del("/indicators/<id>/formulas", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                   const auto row = queryInt(request, "row");
                   const auto column = queryInt(request, "column");
                   if (!row || !column)
                       throw formatFailure(QStringLiteral("row and column query parameters are required"));
                   indicatorsRepositoryFor(request)->deleteFormulaCell(id, *row, *column);
                   return jsonResponse(held::okAnswer());
               }));

    // 12
    router.post("/indicators/<id>/formulas/bulk-replace", RouteGuard::supervisor,
                withId([](ApiRequest &request, qint64 id) {
                    const wire::BulkReplaceRequest r = wire::bulkReplaceRequestFromBody(*readBodyValue(request));
                    const int count = indicatorsRepositoryFor(request)->bulkReplaceFormulaSubstrings(
                        id, r.search, r.replace, r.scope, r.focusRowAxis, r.focusColAxis, r.visibleRowAxes,
                        r.visibleColAxes);
                    return jsonResponse(held::replacedCountAnswer(count));
                }));

    // 13
    router.get("/indicators/<id>/export-text", RouteGuard::token, withId([](ApiRequest &request, qint64 id) {
                   return jsonResponse(
                       held::textAnswer(indicatorsRepositoryFor(request)->exportMethodologyFileText(id)));
               }));

    // 14
    router.post("/indicators/<id>/import-text", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                    auto repository = indicatorsRepositoryFor(request);
                    // The import replaces the node's subtree: a node that is not
                    // there has nothing to replace.
                    if (!hasNode(repository->loadMethodologyTree(), id))
                        throw AppError::notFound(QStringLiteral("Методика id=%1 не найдена").arg(id));
                    const QString text = wire::textFromBody(*readBodyValue(request));
                    repository->importMethodologyFileText(id, text);
                    return jsonResponse(held::okAnswer());
                })).withBodyLimit(16 * 1024 * 1024);

    // Each organisation's own values of one table, for the breakdown by
    // organisation; a caller sees only the organisations assigned to it.
    router.post("/indicators/tables/<tableId>/cells-by-hospital", RouteGuard::token, [](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId");
        const JsonHolder body = readBodyValue(request);
        const QList<qint64> ids = wire::hospitalIdsFromBody(*body);
        const std::optional<QSet<QString>> keys = wire::cellKeysFromBody(*body);
        for (qint64 id : ids)
            if (!request.api().userSession.allowsAdministration(id))
                throw AppError::forbidden(QStringLiteral("Нет доступа к учреждению"));
        return jsonResponse(held::cellValuesByHospitalAnswer(
            reportCellDataSupportFor(request)->loadCellValuesByHospital(ids, tableId, request.api().config.year,
                                                                       keys)));
    });

    return router;
}
