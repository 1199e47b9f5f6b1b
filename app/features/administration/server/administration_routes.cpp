/*
 * Binds the "/administration" paths to short handlers that read the request, call a store or the
 * register import and shape the answer through administration_wire. Each handler builds its own
 * store, and the register handlers their own client too, so no state is shared between requests
 * except the server context. Reads ask for a token, while changes and imports ask for a
 * supervisor. Failures leave a handler as exceptions rather than as responses built here.
 */
#include "features/administration/server/administration_routes.h"

#include "features/administration/data/administration_wire.h"
#include "features/administration/data/local_administration_repository.h"
#include "features/administration/server/administration_frmo_import_service.h"
#include "features/administration/server/nsi_rest_client.h"
#include "server/http/json_http.h"
#include "server/http/route_params.h"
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
    // The section is copied, because the pointer it is read through is a temporary that does not
    // last beyond this statement. Reading it at each call also means that a request works with the
    // settings current at that moment.
    const NsiConfig nsi = context.configHolder().currentPtr()->nsi;
    // The client can be neither copied nor moved. Returned as a temporary, it is built directly in
    // the caller's variable.
    return NsiRestClient(nsi.resolvedUserKey(), NsiRestClientOptions::fromConfig(nsi));
}

// Status 204 tells the client that the request succeeded and that no body follows.
ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

AppError notFound()
{
    return AppError::notFound(QStringLiteral("Not found"));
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

    // Registered after the fixed paths "tree" and "medical-type-options", which have the same
    // number of segments as this pattern.
    router.get("/administration/<id>", RouteGuard::token, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        const auto record = repo(request).getById(id);
        if (!record)
            throw notFound();
        return jsonResponse(administration_wire::recordAnswer(*record));
    });

    router.post("/administration", RouteGuard::supervisor, [](ApiRequest &request) {
        const JsonHolder body = readBodyValue(request);
        const administration_wire::InsertRequest insert = administration_wire::insertRequestFromJson(*body);
        // Tested after trimming, so a title of spaces is refused like an empty one. The trimmed
        // text is also what gets stored.
        if (insert.title.trimmed().isEmpty())
            throw formatFailure(QStringLiteral("title is required"));
        const LocalAdministrationRepository store = repo(request);
        const qint64 id = store.insert(insert.parentId, insert.title.trimmed(), insert.medicalType, insert.country,
                                       insert.orvanta1Id);
        // The row is read back so that the answer shows what the store holds rather than what was
        // sent. Its absence right after the insert is a state error, not a 404, since the caller
        // named no id.
        const auto stored = store.getById(id);
        if (!stored)
            throw AppError::state(QStringLiteral("Created record not found"));
        return jsonResponse(administration_wire::recordAnswer(*stored), 201);
    });

    router.patch("/administration/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        const LocalAdministrationRepository store = repo(request);
        // The stored record is the base the body is merged into, so it has to be loaded before the
        // body can be applied.
        const auto stored = store.getById(id);
        if (!stored)
            throw notFound();
        // Never moves a node: the parent stays the stored one.
        const AdministrationRecord merged = administration_wire::mergedRecord(*stored, *readBodyValue(request));
        store.update(merged);
        // Unlike the insert, this answers with the merged record itself and does not read the row
        // again.
        return jsonResponse(administration_wire::recordAnswer(merged));
    });

    router.del("/administration/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        // There is no lookup first, as in the handlers above: unless the store throws, the answer
        // is 204.
        repo(request).deleteById(id);
        return noContent();
    });

    // The context is captured by reference and used at each request, so it must outlive the
    // returned router.
    router.get("/administration/frmo-import/subjects", RouteGuard::token, [&context](ApiRequest &request) {
        NsiRestClient client = nsiClientOf(context);
        const LocalAdministrationRepository store = repo(request);
        // The service keeps references to the store and the client, so both are declared before it
        // and destroyed after it.
        const AdministrationFrmoImportService service(store, client);
        try {
            return jsonResponse(administration_wire::subjectsAnswer(service.loadRfSubjects()));
        } catch (const AppError &e) {
            // The list asks nothing of the caller: a register answer that
            // is not JSON is the register's fault, not a bad request, and
            // reads as the register's other failures do, in its text alone.
            if (e.kind() != AppError::Kind::InvalidArgument)
                throw;
            // Only the kind changes, to an input/output failure; message and detail are carried
            // over.
            throw AppError::io(e.message()).setDetail(e.detail());
        }
    });

    router.post("/administration/import-from-frmo", RouteGuard::supervisor, [&context](ApiRequest &request) {
        NsiRestClient client = nsiClientOf(context);
        const NsiRfSubject subject = administration_wire::subjectFromImportRequest(*readBodyValue(request));
        // Checked before any download starts, so an incomplete request costs no traffic to the
        // register. Both texts are needed: the name for the result, codeFns for choosing the
        // organisations.
        if (subject.subjectName.trimmed().isEmpty() || subject.codeFns.trimmed().isEmpty())
            throw formatFailure(QStringLiteral("subjectName и codeFns обязательны"));
        const LocalAdministrationRepository store = repo(request);
        const AdministrationFrmoImportService service(store, client);
        return jsonResponse(administration_wire::importResultToJson(service.importForRegion(subject)));
    });

    router.post("/administration/import-tree", RouteGuard::supervisor, [](ApiRequest &request) {
        const JsonHolder body = readBodyValue(request);
        // The pointer is obtained from the parsed body, which therefore stays in a local until the
        // nodes have been converted below. Null stands for a body without a usable array.
        const Json *nodes = administration_wire::importTreeNodes(*body);
        if (!nodes)
            throw formatFailure(QStringLiteral("nodes must be array"));
        // The same repository call that stores a region import, here with nodes supplied by the
        // caller.
        const qint64 rootId = repo(request).insertImportedTree(administration_wire::importNodesFromJson(*nodes));
        return jsonResponse(administration_wire::rootIdAnswer(rootId));
    });

    return router;
}
