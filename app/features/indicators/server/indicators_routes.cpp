#include "features/indicators/server/indicators_routes.h"
#include "shared/data/json.h"

#include "features/indicators/data/indicators_wire.h"
#include "features/indicators/server/indicators_server_repository.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/http/route_params.h"

#include <QSet>

namespace wire = indicators_wire;

namespace {

// A body number of any kind, cut toward zero; absent or null gives the
// default; another JSON type fails the request.
qint64 bodyInt(const Json &body, const char *key, qint64 def)
{
    const Json *value = json::member(body, key);
    if (!value)
        return def;
    if (!value->is_number())
        json::typeError(key, QStringLiteral("число"));
    return *json::truncatedInt(*value);
}

std::optional<qint64> bodyOptInt(const Json &body, const char *key)
{
    const Json *value = json::member(body, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        json::typeError(key, QStringLiteral("число"));
    return json::truncatedInt(*value);
}

// Taken when it is a number, absent otherwise (a text there is no failure).
std::optional<qint64> lenientFocus(const Json &body, const char *key)
{
    const Json *value = json::member(body, key);
    return value && value->is_number() ? json::truncatedInt(*value) : std::nullopt;
}

QSet<qint64> bodyIntSet(const Json &body, const char *key)
{
    const QList<qint64> list = json::numericIntList(body, key);
    return QSet<qint64>(list.begin(), list.end());
}

struct AxisBody {
    IndicatorTitleAxisType type = IndicatorTitleAxisType::row;
    qint64 axisIndex = 0;
    QString title;
    qint64 size = 80;
};

AxisBody axisBody(const ApiRequest &request)
{
    const Json body = readJsonBody(request);
    AxisBody b;
    b.type = indicatorTitleAxisTypeFromName(json::strictString(body, "type", QStringLiteral("row")));
    b.axisIndex = bodyInt(body, "axisIndex", 0);
    b.title = json::strictString(body, "title");
    b.size = bodyInt(body, "size", 80);
    return b;
}

// A number the cell needs: absent is no default here, as a cell written at
// (0, 0) for a body that forgot its place would overwrite the corner.
qint64 requiredBodyInt(const Json &body, const char *key)
{
    if (!json::member(body, key))
        throw formatFailure(QString::fromLatin1(key) + QStringLiteral(": обязательное поле"));
    return bodyInt(body, key, 0);
}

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
        return jsonResponse(wire::treeAnswer(indicatorsRepositoryFor(request)->loadMethodologyTree()));
    });

    // 2
    router.post("/indicators", RouteGuard::supervisor, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const QString title = json::strictString(body, "title");
        const std::optional<qint64> parentId = bodyOptInt(body, "parentId");
        return jsonResponse(wire::idAnswer(indicatorsRepositoryFor(request)->insert(parentId, title)), 201);
    });

    // 3
    router.patch("/indicators/<id>", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                     const QString title = json::strictString(readJsonBody(request), "title");
                     indicatorsRepositoryFor(request)->updateTitle(id, title);
                     return jsonResponse(wire::okAnswer());
                 }));

    // 4
    router.del("/indicators/<id>", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                   indicatorsRepositoryFor(request)->deleteById(id);
                   return jsonResponse(wire::okAnswer());
               }));

    // 5
    router.get("/indicators/<id>/titles", RouteGuard::token, withId([](ApiRequest &request, qint64 id) {
                   return jsonResponse(wire::titlesAnswer(indicatorsRepositoryFor(request)->loadTitles(id)));
               }));

    // 6
    router.put("/indicators/<id>/titles", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                   const AxisBody b = axisBody(request);
                   indicatorsRepositoryFor(request)->upsertAxisTitle(id, b.type, b.axisIndex, b.title, b.size);
                   return jsonResponse(wire::okAnswer());
               }));

    // 7
    router.post("/indicators/<id>/titles/insert", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                    const AxisBody b = axisBody(request);
                    try {
                        indicatorsRepositoryFor(request)->insertAxis(id, b.type, b.axisIndex, b.title, b.size);
                    } catch (const AppError &e) {
                        // This refusal is answered in its full form, name and value included.
                        if (e.kind() != AppError::Kind::InvalidArgument || e.argumentName().isEmpty())
                            throw;
                        throw formatFailure(e.fullText());
                    }
                    return jsonResponse(wire::okAnswer());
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
                       // This refusal is answered by its message alone.
                       if (e.kind() != AppError::Kind::InvalidArgument || e.argumentName().isEmpty())
                           throw;
                       throw formatFailure(e.message());
                   }
                   return jsonResponse(wire::okAnswer());
               }));

    // 9
    router.get("/indicators/<id>/formulas", RouteGuard::token, withId([](ApiRequest &request, qint64 id) {
                   return jsonResponse(wire::formulasAnswer(indicatorsRepositoryFor(request)->loadFormulas(id)));
               }));

    // 10
    router.put("/indicators/<id>/formulas", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                   const Json body = readJsonBody(request);
                   const qint64 row = requiredBodyInt(body, "row");
                   const qint64 column = requiredBodyInt(body, "column");
                   const std::optional<QString> formula = json::strictOptString(body, "formula");
                   indicatorsRepositoryFor(request)->upsertFormulaCell(id, row, column, formula);
                   return jsonResponse(wire::okAnswer());
               }));

    // 11
    router.del("/indicators/<id>/formulas", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                   const auto row = queryInt(request, "row");
                   const auto column = queryInt(request, "column");
                   if (!row || !column)
                       throw formatFailure(QStringLiteral("row and column query parameters are required"));
                   indicatorsRepositoryFor(request)->deleteFormulaCell(id, *row, *column);
                   return jsonResponse(wire::okAnswer());
               }));

    // 12
    router.post("/indicators/<id>/formulas/bulk-replace", RouteGuard::supervisor,
                withId([](ApiRequest &request, qint64 id) {
                    const Json body = readJsonBody(request);
                    const QString search = json::strictString(body, "search");
                    const QString replace = json::strictString(body, "replace");
                    const Json *scope = json::member(body, "scope");
                    const int count = indicatorsRepositoryFor(request)->bulkReplaceFormulaSubstrings(
                        id, search, replace,
                        scope ? indicatorFormulaReplaceScopeFromJson(*scope)
                              : IndicatorFormulaReplaceScope::allFormulasInTable,
                        lenientFocus(body, "focusRowAxis"), lenientFocus(body, "focusColAxis"),
                        bodyIntSet(body, "visibleRowAxes"), bodyIntSet(body, "visibleColAxes"));
                    return jsonResponse(wire::replacedCountAnswer(count));
                }));

    // 13
    router.get("/indicators/<id>/export-text", RouteGuard::token, withId([](ApiRequest &request, qint64 id) {
                   return jsonResponse(wire::textAnswer(indicatorsRepositoryFor(request)->exportMethodologyFileText(id)));
               }));

    // 14
    router.post("/indicators/<id>/import-text", RouteGuard::supervisor, withId([](ApiRequest &request, qint64 id) {
                    auto repository = indicatorsRepositoryFor(request);
                    // The import replaces the node's subtree: a node that is not
                    // there has nothing to replace.
                    if (!hasNode(repository->loadMethodologyTree(), id))
                        throw AppError::notFound(QStringLiteral("Методика id=%1 не найдена").arg(id));
                    const QString text = json::strictString(readJsonBody(request), "text");
                    repository->importMethodologyFileText(id, text);
                    return jsonResponse(wire::okAnswer());
                })).withBodyLimit(16 * 1024 * 1024);

    // Each organisation's own values of one table, for the breakdown by
    // organisation; a caller sees only the organisations assigned to it.
    router.post("/indicators/tables/<tableId>/cells-by-hospital", RouteGuard::token, [](ApiRequest &request) {
        const qint64 tableId = pathId(request, "tableId");
        const Json body = readJsonBody(request);
        const QList<qint64> ids = wire::hospitalIdsFromBody(body);
        const std::optional<QSet<QString>> keys = wire::cellKeysFromBody(body);
        for (qint64 id : ids)
            if (!request.api().userSession.allowsAdministration(id))
                throw AppError::forbidden(QStringLiteral("Нет доступа к учреждению"));
        return jsonResponse(wire::cellValuesByHospitalAnswer(
            reportCellDataSupportFor(request)->loadCellValuesByHospital(ids, tableId, request.api().config.year,
                                                                       keys)));
    });

    return router;
}
