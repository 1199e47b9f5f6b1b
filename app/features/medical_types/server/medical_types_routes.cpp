/*
 * Registers the HTTP handlers for institution types, each behind a token or a supervisor guard. A
 * handler parses the path and body first, then builds a store from the request's databases, and
 * the medical_types_wire functions shape its JSON answer. The handlers capture nothing, so nothing
 * is shared between requests here. Creating and patching read the tree again after writing and
 * answer with the record found there, so the client sees what is stored. Failures leave a handler
 * as exceptions.
 */
#include "features/medical_types/server/medical_types_routes.h"

#include "features/medical_types/data/local_medical_types_repository.h"
#include "features/medical_types/data/medical_types_wire.h"
#include "server/http/json_http.h"
#include "server/http/route_params.h"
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
        // The result points into the list passed in, so the caller must keep that tree alive while
        // it uses the record. That is why the handlers hold the tree in a local until the answer
        // is built.
        if (const MedicalTypeRecord *found = findInTree(node.children, id))
            return found;
    }
    return nullptr;
}

AppError notFound()
{
    return AppError::notFound(QStringLiteral("Not found"));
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
        const qint64 id = pathId(request, "id");
        // Both lists of the answer are asked of one store: the ids linked to the type and the
        // effective ones.
        const LocalMedicalTypesRepository store = repo(request);
        return jsonResponse(medical_types_wire::formIdsAnswer(store.getFormIdsLinkedToType(id),
                                                              store.getEffectiveFormIdsForType(id)));
    });

    router.post("/medical-types", RouteGuard::supervisor, [](ApiRequest &request) {
        const JsonHolder body = readBodyValue(request);
        const medical_types_wire::InsertRequest insert = medical_types_wire::insertFromBody(*body);
        const QString &type = insert.type;
        // An empty name is refused before the store is built, so nothing is inserted.
        if (type.isEmpty())
            throw formatFailure(QStringLiteral("type is required"));
        const std::optional<qint64> &parentId = insert.parentId;
        const LocalMedicalTypesRepository store = repo(request);
        const qint64 id = store.insert(parentId, type);
        // The insert gives back only an id; the full record for the answer comes from the tree
        // read after it.
        const QList<MedicalTypeTreeNode> tree = store.loadTree();
        const MedicalTypeRecord *created = findInTree(tree, id);
        // The id has just come from the insert, so its absence is reported as a state error, not
        // as a wrong id from the client.
        if (!created)
            throw AppError::state(QStringLiteral("Created record not found"));
        return jsonResponse(medical_types_wire::recordAnswer(*created), 201);
    });

    router.patch("/medical-types/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        // The whole body is read and checked before anything is written: a
        // bad second key must not leave the first one stored.
        const JsonHolder body = readBodyValue(request);
        const medical_types_wire::PatchRequest patch = medical_types_wire::patchFromBody(*body);
        if (patch.typeInvalid)
            throw formatFailure(QStringLiteral("type must be non-empty string"));
        const std::optional<QString> &type = patch.type;
        const std::optional<bool> &inherit = patch.inherit;
        const LocalMedicalTypesRepository store = repo(request);
        // Existence is settled before the writes, so an unknown id answers "Not found" with
        // nothing updated.
        if (!findInTree(store.loadTree(), id))
            throw notFound();
        // Each field is optional: an absent one leaves its stored value alone, and a body with
        // neither still answers with the current record.
        if (type)
            store.updateType(id, *type);
        if (inherit)
            store.updateInheritFormsFromParent(id, *inherit);
        const QList<MedicalTypeTreeNode> tree = store.loadTree();
        const MedicalTypeRecord *stored = findInTree(tree, id);
        // The record is looked up anew, since it may have gone between the first check and this
        // read.
        if (!stored)
            throw notFound();
        return jsonResponse(medical_types_wire::recordAnswer(*stored));
    });

    router.put("/medical-types/<id>/forms/<formId>", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        const qint64 formId = pathId(request, "formId", QStringLiteral("Invalid id"));
        // The temporary body lives until the end of this statement, which is long enough because
        // only a bool is taken from it.
        const bool linked = medical_types_wire::linkedFromBody(*readBodyValue(request));
        repo(request).setTypeFormLink(id, formId, linked);
        return jsonResponse(medical_types_wire::linkedAnswer(linked));
    });

    router.del("/medical-types/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        repo(request).deleteById(id);
        ApiResponse r;
        r.status = 204;
        return r;
    });

    return router;
}
