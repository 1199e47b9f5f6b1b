/*
 * Builds a router whose handlers share one shape: decode the path, query or body, call a
 * repository obtained for that request, and encode the outcome through the wire helpers. The
 * server context parameter is unused and the lambdas capture nothing, so whatever a handler needs
 * comes from its request and no state is carried between calls. Failures leave a handler as thrown
 * errors, which keeps the return statements for successful answers.
 */
#include "features/form_controls/server/form_controls_routes.h"

#include "core/utils/app_error.h"
#include "features/form_controls/data/controls_ovt_file_importer.h"
#include "features/form_controls/data/form_controls_wire.h"
#include "features/form_controls/server/form_controls_server_repository.h"
#include "server/http/json_http.h"
#include "server/http/route_params.h"

namespace wire = form_controls_wire;

namespace {

// Keeps an absent parameter apart from an empty one: without "kind" in the query the result is
// nullopt, while "?kind=" gives an engaged empty string. The list route depends on this difference
// when it chooses between its two reads.
std::optional<QString> queryText(const ApiRequest &request, const char *name)
{
    if (!request.hasQueryParam(name))
        return std::nullopt;
    return QString::fromStdString(request.queryParam(name));
}

// Status 204 means success without a body, so the body is left untouched; the delete route answers
// this way.
ApiResponse noContent()
{
    ApiResponse r;
    r.status = 204;
    return r;
}

} // namespace

ApiRouter createFormControlsRouter(ServerContext &)
{
    ApiRouter router;

    router.get("/form-controls/validation-context", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(wire::validationContextToJson(serverFormControlsRepository(request).loadControlValidationContext()));
    });

    router.get("/form-controls/forms", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(wire::formRowsAnswer(serverFormControlsRepository(request).loadForms()));
    });

    router.get("/form-controls/forms/<formId>/tables", RouteGuard::token, [](ApiRequest &request) {
        const qint64 formId = pathId(request, "formId");
        return jsonResponse(wire::tableRowsAnswer(serverFormControlsRepository(request).loadTablesForForm(formId)));
    });

    router.get("/form-controls/all-records", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(wire::controlsToAnswer(serverFormControlsRepository(request).loadEntireControlsTable()));
    });

    router.post("/form-controls/ovt-import", RouteGuard::supervisor, [](ApiRequest &request) {
        const JsonHolder body = readBodyValue(request);
        // A body that yields no text reaches the importer as an empty string, and the importer
        // decides what that means.
        const QString text = wire::textFromBody(*body, "text").value_or(QString());
        // Only the exact word "replace" selects replacing. A missing mode, or one spelled
        // "Replace", compares unequal and falls back to append.
        const ControlsImportMode mode = wire::textFromBody(*body, "mode") == QStringLiteral("replace")
            ? ControlsImportMode::replace
            : ControlsImportMode::append;
        // The importer is a temporary working on this named repository, which stays alive until
        // the handler returns.
        LocalFormControlsRepository repository = serverFormControlsRepository(request);
        const ControlsImportResult result = ControlsOvtFileImporter(repository).importFromText(text, mode);
        // The importer reports a failure inside its result, so it has to be turned into an
        // exception here; otherwise a failed import would be answered as a successful one.
        if (result.error)
            throw formatFailure(*result.error);
        return jsonResponse(wire::ovtImportAnswer(result));
    });

    router.post("/form-controls/bulk-import", RouteGuard::supervisor, [](ApiRequest &request) {
        const JsonHolder body = readBodyValue(request);
        // The body is decoded in full before the repository is obtained, so a decoding error ends
        // the request with nothing imported.
        const wire::BulkImportRequest bulk = wire::bulkImportFromBody(*body);
        return jsonResponse(wire::insertedAnswer(
            serverFormControlsRepository(request).importControlRecords(bulk.controls, bulk.replaceAll)));
    });

    router.get("/form-controls", RouteGuard::token, [](ApiRequest &request) {
        LocalFormControlsRepository repository = serverFormControlsRepository(request);
        const auto kind = queryText(request, "kind");
        const auto comment = queryText(request, "commentContains");
        // A comment search without a kind takes its own path, and filter, formName, tableName and
        // origin are then ignored. For example, "?commentContains=abc&formName=F" searches for
        // "abc" alone, while adding any kind parameter, even an empty one, leads to loadControls
        // with every filter. Trimming only tests for blank text; the search receives the comment
        // untrimmed.
        if (!kind && comment && !comment->trimmed().isEmpty())
            return jsonResponse(wire::controlsToAnswer(repository.searchControlsByCommentSubstring(*comment)));
        return jsonResponse(wire::controlsToAnswer(repository.loadControls(
            wire::listFilterFromWire(queryText(request, "filter")), wire::kindFromWire(kind),
            queryText(request, "formName"), queryText(request, "tableName"),
            wire::originFilterFromWire(queryText(request, "origin")), comment)));
    });

    router.get("/form-controls/<id>", RouteGuard::token, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        const auto control = serverFormControlsRepository(request).loadSavedControlRecordById(id);
        if (!control)
            throw AppError::notFound(QStringLiteral("Not found"));
        return jsonResponse(wire::controlAnswer(*control));
    });

    router.post("/form-controls", RouteGuard::supervisor, [](ApiRequest &request) {
        const JsonHolder body = readBodyValue(request);
        const FormControlKind kind = wire::kindFromWire(wire::textFromBody(*body, "kind"));
        ControlRecord record = wire::controlFromJson(*body);
        // An id sent in the body is dropped; from here on the id that counts is the one
        // insertControl returns.
        record.id.reset();
        LocalFormControlsRepository repository = serverFormControlsRepository(request);
        const qint64 id = repository.insertControl(record, kind);
        // Reading the row back makes the 201 answer show the control as stored rather than as
        // sent. A row that cannot be found right after its insert is reported as a state error,
        // not as "not found".
        const auto stored = repository.loadSavedControlRecordById(id);
        if (!stored)
            throw AppError::state(QStringLiteral("Созданный контроль не найден"));
        return jsonResponse(wire::controlAnswer(*stored), 201);
    });

    router.patch("/form-controls/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        LocalFormControlsRepository repository = serverFormControlsRepository(request);
        // The stored record is needed as the base of the merge, and loading it first means an
        // unknown id is refused before the body is read.
        const auto stored = repository.loadSavedControlRecordById(id);
        if (!stored)
            throw AppError::notFound(QStringLiteral("Not found"));
        const JsonHolder body = readBodyValue(request);
        const FormControlKind kind = wire::kindFromWire(wire::textFromBody(*body, "kind"));
        // The patch is merged with the stored record as JSON and decoded again as a whole, so
        // updateControl receives a complete record under the id from the path.
        const JsonHolder merged = wire::patchedControlJson(*stored, *body, id);
        const ControlRecord record = wire::controlFromJson(*merged, id);
        repository.updateControl(record, kind);
        // Answers with the same merged JSON the saved record was decoded from; unlike the create
        // route, there is no second read.
        return jsonResponse(merged);
    });

    router.del("/form-controls", RouteGuard::supervisor, [](ApiRequest &request) {
        const JsonHolder body = readBodyValue(request);
        const std::optional<QList<qint64>> ids = wire::idsFromBody(*body);
        // Only a missing list is refused here; an empty one passes on to deleteControls.
        if (!ids)
            throw formatFailure(QStringLiteral("ids must be array"));
        serverFormControlsRepository(request).deleteControls(*ids);
        return noContent();
    });

    return router;
}
