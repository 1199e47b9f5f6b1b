#include "features/form_controls/server/form_controls_routes.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/form_controls/data/controls_ovt_file_importer.h"
#include "features/form_controls/data/form_controls_wire.h"
#include "features/form_controls/server/form_controls_server_repository.h"
#include "server/http/json_http.h"
#include "server/http/route_params.h"

namespace wire = form_controls_wire;

namespace {

std::optional<QString> queryText(const ApiRequest &request, const char *name)
{
    if (!request.hasQueryParam(name))
        return std::nullopt;
    return QString::fromStdString(request.queryParam(name));
}

// A text key of the body; absent or null gives none, another type fails.
std::optional<QString> bodyText(const Json &body, const char *key)
{
    const Json *v = json::member(body, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        json::typeError(key, QStringLiteral("строка"));
    return v->get<QString>();
}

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
        Json list = Json::array();
        for (const FormControlsFormRow &f : serverFormControlsRepository(request).loadForms())
            list.push_back(wire::formRowToJson(f));
        Json body = Json::object();
        body["forms"] = std::move(list);
        return jsonResponse(body);
    });

    router.get("/form-controls/forms/<formId>/tables", RouteGuard::token, [](ApiRequest &request) {
        const qint64 formId = pathId(request, "formId");
        Json list = Json::array();
        for (const FormControlsTableRow &t : serverFormControlsRepository(request).loadTablesForForm(formId))
            list.push_back(wire::tableRowToJson(t));
        Json body = Json::object();
        body["tables"] = std::move(list);
        return jsonResponse(body);
    });

    router.get("/form-controls/all-records", RouteGuard::token, [](ApiRequest &request) {
        return jsonResponse(wire::controlsToAnswer(serverFormControlsRepository(request).loadEntireControlsTable()));
    });

    router.post("/form-controls/ovt-import", RouteGuard::supervisor, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const QString text = bodyText(body, "text").value_or(QString());
        const ControlsImportMode mode = bodyText(body, "mode") == QStringLiteral("replace")
            ? ControlsImportMode::replace
            : ControlsImportMode::append;
        LocalFormControlsRepository repository = serverFormControlsRepository(request);
        const ControlsImportResult result = ControlsOvtFileImporter(repository).importFromText(text, mode);
        if (result.error)
            throw formatFailure(*result.error);
        Json answer = Json::object();
        answer["inserted"] = result.inserted;
        answer["rejected"] = result.rejected;
        if (result.mismatchedText)
            answer["mismatchedText"] = *result.mismatchedText;
        return jsonResponse(answer);
    });

    router.post("/form-controls/bulk-import", RouteGuard::supervisor, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        bool replaceAll = false;
        if (const Json *v = json::member(body, "replaceAll")) {
            if (!v->is_boolean())
                json::typeError("replaceAll", QStringLiteral("логическое значение"));
            replaceAll = v->get<bool>();
        }
        QList<ControlRecord> controls;
        if (const Json *list = json::member(body, "controls")) {
            if (!list->is_array())
                json::typeError("controls", QStringLiteral("список"));
            for (const Json &item : *list)
                if (item.is_object())
                    controls.append(wire::controlFromJson(item));
        }
        Json answer = Json::object();
        answer["inserted"] = serverFormControlsRepository(request).importControlRecords(controls, replaceAll);
        return jsonResponse(answer);
    });

    router.get("/form-controls", RouteGuard::token, [](ApiRequest &request) {
        LocalFormControlsRepository repository = serverFormControlsRepository(request);
        const auto kind = queryText(request, "kind");
        const auto comment = queryText(request, "commentContains");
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
        return jsonResponse(wire::controlToJson(*control));
    });

    router.post("/form-controls", RouteGuard::supervisor, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const FormControlKind kind = wire::kindFromWire(bodyText(body, "kind"));
        ControlRecord record = wire::controlFromJson(body);
        record.id.reset();
        LocalFormControlsRepository repository = serverFormControlsRepository(request);
        const qint64 id = repository.insertControl(record, kind);
        const auto stored = repository.loadSavedControlRecordById(id);
        if (!stored)
            throw AppError::state(QStringLiteral("Созданный контроль не найден"));
        return jsonResponse(wire::controlToJson(*stored), 201);
    });

    router.patch("/form-controls/<id>", RouteGuard::supervisor, [](ApiRequest &request) {
        const qint64 id = pathId(request, "id");
        LocalFormControlsRepository repository = serverFormControlsRepository(request);
        const auto stored = repository.loadSavedControlRecordById(id);
        if (!stored)
            throw AppError::notFound(QStringLiteral("Not found"));
        const Json body = readJsonBody(request);
        const FormControlKind kind = wire::kindFromWire(bodyText(body, "kind"));
        Json merged = wire::controlToJson(*stored);
        // Only the record's own keys: an unknown one is not echoed back
        // (each copy into the ordered answer costs a pass over it).
        for (auto it = body.begin(); it != body.end(); ++it)
            if (merged.contains(it.key()))
                merged[it.key()] = it.value();
        merged["id"] = id;
        const ControlRecord record = wire::controlFromJson(merged, id);
        repository.updateControl(record, kind);
        return jsonResponse(merged);
    });

    router.del("/form-controls", RouteGuard::supervisor, [](ApiRequest &request) {
        const Json body = readJsonBody(request);
        const Json *ids = json::member(body, "ids");
        if (!ids || !ids->is_array())
            throw formatFailure(QStringLiteral("ids must be array"));
        QList<qint64> list;
        for (const Json &v : *ids) {
            if (!v.is_number())
                throw AppError::invalidArgument(QStringLiteral("ids"), QStringLiteral("ожидается список чисел"));
            list.append(v.is_number_integer() ? v.get<qint64>() : qint64(v.get<double>()));
        }
        serverFormControlsRepository(request).deleteControls(list);
        return noContent();
    });

    return router;
}
