#include "features/administration/server/administration_routes.h"
#include "shared/data/json.h"

#include "features/administration/data/administration_wire.h"
#include "features/administration/data/local_administration_repository.h"
#include "features/administration/server/administration_frmo_import_service.h"
#include "features/administration/server/nsi_rest_client.h"
#include "server/http/json_http.h"
#include "server/server_context.h"
#include "server/server_repository_factory.h"

namespace {

// The store of the request, on the main database of the caller's year.
LocalAdministrationRepository repo(const ApiRequest &request)
{
    return LocalAdministrationRepository(ServerRepositoryFactory::callerDatabases(request).main);
}

// The register's access key is the server's own setting, never the caller's.
NsiRestClient nsiClientOf(const ServerContext &context)
{
    const NsiConfig nsi = context.configHolder().currentPtr()->nsi;
    return NsiRestClient(nsi.resolvedUserKey(), NsiRestClientOptions::fromConfig(nsi));
}

ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

ApiResponse invalidId()
{
    return jsonError(QStringLiteral("Некорректный идентификатор"), 400);
}

ApiResponse notFound()
{
    return jsonError(QStringLiteral("Запись не найдена"), 404);
}

} // namespace

ApiRouter createAdministrationRouter(ServerContext &context)
{
    ApiRouter router;

    router.get("/administration/tree", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(administration_wire::treeAnswer(repo(request).loadTree()));
    });

    router.get("/administration/medical-type-options", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(administration_wire::optionsAnswer(repo(request).loadMedicalTypeOptions()));
    });

    router.get("/administration/<id>", RouteGuard::token, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        const auto record = repo(request).getById(*id);
        if (!record)
            return notFound();
        return jsonResponse(administrationRecordToJson(*record));
    });

    router.post("/administration", RouteGuard::supervisor, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const administration_wire::InsertRequest insert = administration_wire::insertRequestFromJson(body);
        if (insert.title.trimmed().isEmpty())
            return jsonError(QStringLiteral("title: обязательное поле"), 400);
        const LocalAdministrationRepository store = repo(request);
        const qint64 id = store.insert(insert.parentId, insert.title.trimmed(), insert.medicalType, insert.country,
                                       insert.orvanta1Id);
        const auto stored = store.getById(id);
        if (!stored)
            return jsonError(QStringLiteral("Созданная запись не найдена"), 500);
        return jsonResponse(administrationRecordToJson(*stored), 201);
    });

    router.patch("/administration/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        const LocalAdministrationRepository store = repo(request);
        const auto stored = store.getById(*id);
        if (!stored)
            return notFound();
        // Never moves a node: the parent stays the stored one.
        const AdministrationRecord merged = administration_wire::mergedRecord(*stored, readJsonBody(request));
        store.update(merged);
        return jsonResponse(administrationRecordToJson(merged));
    });

    router.del("/administration/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const auto id = parseRouteInt(request.pathParam("id"));
        if (!id)
            return invalidId();
        repo(request).deleteById(*id);
        return noContent();
    });

    router.get("/administration/frmo-import/subjects", RouteGuard::token, [&context](ApiRequest &request) {
        NsiRestClient client = nsiClientOf(context);
        const LocalAdministrationRepository store = repo(request);
        const AdministrationFrmoImportService service(store, client);
        return jsonResponse(administration_wire::subjectsAnswer(service.loadRfSubjects()));
    });

    router.post("/administration/import-from-frmo", RouteGuard::supervisor, [&context](ApiRequest &request) {
        NsiRestClient client = nsiClientOf(context);
        const NsiRfSubject subject = administration_wire::subjectFromImportRequest(readJsonBody(request));
        if (subject.subjectName.trimmed().isEmpty() || subject.codeFns.trimmed().isEmpty())
            return jsonError(QStringLiteral("subjectName и codeFns обязательны"), 400);
        const LocalAdministrationRepository store = repo(request);
        const AdministrationFrmoImportService service(store, client);
        return jsonResponse(administration_wire::importResultToJson(service.importForRegion(subject)));
    });

    router.post("/administration/import-tree", RouteGuard::supervisor, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const Json *nodes = json::member(body, "nodes");
        if (!nodes || !nodes->is_array())
            return jsonError(QStringLiteral("nodes: ожидается список"), 400);
        const qint64 rootId = repo(request).insertImportedTree(administration_wire::importNodesFromJson(*nodes));
        return jsonResponse(administration_wire::rootIdAnswer(rootId));
    });

    return router;
}
