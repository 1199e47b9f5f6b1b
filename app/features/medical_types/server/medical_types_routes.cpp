#include "features/medical_types/server/medical_types_routes.h"
#include "shared/data/json.h"

#include "features/medical_types/data/local_medical_types_repository.h"
#include "features/medical_types/data/medical_types_wire.h"
#include "server/http/json_http.h"
#include "server/server_repository_factory.h"

namespace {

// The store of the request, on the main database of the caller's year.
LocalMedicalTypesRepository repo(const ApiRequest &request)
{
    return LocalMedicalTypesRepository(ServerRepositoryFactory::callerDatabases(request).main);
}

// Depth first: a node, then its children, before the next sibling.
const MedicalTypeRecord *findInTree(const QList<MedicalTypeTreeNode> &nodes, qint64 id)
{
    for (const MedicalTypeTreeNode &node : nodes) {
        if (node.record.id == id)
            return &node.record;
        if (const MedicalTypeRecord *found = findInTree(node.children, id))
            return found;
    }
    return nullptr;
}

ApiResponse invalidId()
{
    return jsonError(QStringLiteral("Некорректный идентификатор"), 400);
}

} // namespace

ApiRouter createMedicalTypesRouter()
{
    ApiRouter router;

    router.get("/medical-types/tree", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(medical_types_wire::treeAnswer(repo(request).loadTree()));
    });

    router.get("/medical-types/forms-picker", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(medical_types_wire::formsAnswer(repo(request).loadAllFormsForPicker()));
    });

    router.get("/medical-types/<id>/forms", RouteGuard::token, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        const LocalMedicalTypesRepository store = repo(request);
        return jsonResponse(medical_types_wire::formIdsAnswer(store.getFormIdsLinkedToType(*id),
                                                              store.getEffectiveFormIdsForType(*id)));
    });

    router.post("/medical-types", RouteGuard::supervisor, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const QString type = json::strictString(body, "type").trimmed();
        if (type.isEmpty())
            return jsonError(QStringLiteral("type: обязательное поле"), 400);
        const std::optional<qint64> parentId = json::strictOptInt(body, "parentId");
        const LocalMedicalTypesRepository store = repo(request);
        const qint64 id = store.insert(parentId, type);
        const QList<MedicalTypeTreeNode> tree = store.loadTree();
        const MedicalTypeRecord *created = findInTree(tree, id);
        if (!created)
            return jsonError(QStringLiteral("Созданная запись не найдена"), 500);
        return jsonResponse(medicalTypeRecordToJson(*created), 201);
    });

    router.patch("/medical-types/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        // The whole body is read and checked before anything is written: a
        // bad second key must not leave the first one stored.
        const Json body = readJsonBody(request);
        std::optional<QString> type;
        if (body.contains("type")) {
            const Json *value = &body.at("type");
            if (!value->is_string() || QString::fromStdString(value->get<std::string>()).trimmed().isEmpty())
                return jsonError(QStringLiteral("type: ожидается непустая строка"), 400);
            type = QString::fromStdString(value->get<std::string>()).trimmed();
        }
        std::optional<bool> inherit;
        if (body.contains("inheritFormsFromParent"))
            inherit = json::strictBool(body, "inheritFormsFromParent", false);
        const LocalMedicalTypesRepository store = repo(request);
        if (!findInTree(store.loadTree(), *id))
            return jsonError(QStringLiteral("Запись не найдена"), 404);
        if (type)
            store.updateType(*id, *type);
        if (inherit)
            store.updateInheritFormsFromParent(*id, *inherit);
        const QList<MedicalTypeTreeNode> tree = store.loadTree();
        const MedicalTypeRecord *stored = findInTree(tree, *id);
        if (!stored)
            return jsonError(QStringLiteral("Запись не найдена"), 404);
        return jsonResponse(medicalTypeRecordToJson(*stored));
    });

    router.put("/medical-types/<id>/forms/<formId>", RouteGuard::supervisor, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        const auto formId = parseRouteInt(request.pathParam("formId"));
        if (!id || !formId)
            return invalidId();
        const bool linked = json::strictBool(readJsonBody(request), "linked", true);
        repo(request).setTypeFormLink(*id, *formId, linked);
        return jsonResponse(medical_types_wire::linkedAnswer(linked));
    });

    router.del("/medical-types/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        repo(request).deleteById(*id);
        ApiResponse r;
        r.status = 204;
        return r;
    });

    return router;
}
