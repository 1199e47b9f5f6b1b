/*
 * Turns control rules, form and table rows and bulk requests into JSON and back, so that both ends
 * of the wire share one shape. Each control passes through controlRecordToJson or
 * controlRecordFromJson, and the list, body and answer builders wrap these two. Writers and
 * readers are joined only by the text of their keys, so a renamed key must change on both sides.
 * Lists of objects are read by skipping items that are not objects, while several request keys
 * throw on a wrong type. The functions keep no state.
 */
#include "features/form_controls/data/form_controls_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"


ControlRecord controlRecordFromJson(const Json &json, std::optional<qint64> id)
{
    ControlRecord r;
    // With 7 given and "id": 9 in the object the record gets 7; with neither it stays without an
    // id, and updateControl refuses such a record.
    r.id = id ? id : json::lenientOptInt(json, "id");
    r.formName = json::strictOptString(json, "formName");
    r.tableName = json::strictOptString(json, "tableName");
    r.leftExpression = json::strictString(json, "leftExpression");
    r.rightExpression = json::strictString(json, "rightExpression");
    // The relation is given its own fallback, so an object without it reads as an equality.
    r.relation = json::strictString(json, "relation", QStringLiteral("="));
    r.cycl = json::strictString(json, "cycl");
    r.comment = json::strictString(json, "comment");
    r.origin = form_control_origin::fromDbValue(json::strictOptString(json, "origin"));
    r.userName = json::strictOptString(json, "userName");
    return r;
}

Json controlRecordToJson(const ControlRecord &record)
{
    Json j = Json::object();
    // A record without an id leaves the key out instead of writing null; formName, tableName and
    // userName have their keys present either way.
    if (record.id)
        j["id"] = *record.id;
    j["formName"] = json::optionalJson(record.formName);
    j["tableName"] = json::optionalJson(record.tableName);
    j["leftExpression"] = record.leftExpression;
    j["rightExpression"] = record.rightExpression;
    j["relation"] = record.relation;
    j["cycl"] = record.cycl;
    j["comment"] = record.comment;
    j["origin"] = form_control_origin::dbValue(record.origin);
    j["userName"] = json::optionalJson(record.userName);
    return j;
}

namespace form_controls_wire {

QString tablesPath(qint64 formId)
{
    return QStringLiteral("/form-controls/forms/%1/tables").arg(formId);
}

QString controlPath(qint64 id)
{
    return QStringLiteral("/form-controls/%1").arg(id);
}

Json controlToJson(const ControlRecord &record)
{
    return controlRecordToJson(record);
}

JsonHolder controlAnswer(const ControlRecord &record)
{
    return controlToJson(record);
}

JsonHolder controlBody(const ControlRecord &record, FormControlKind kind)
{
    // The record's JSON has no kind of its own, so a save carries it as an extra key.
    // controlRecordFromJson does not read it; kindFromWire turns such a word back into the kind.
    Json body = controlToJson(record);
    body["kind"] = form_control_kind::name(kind);
    return body;
}

ControlRecord controlFromJson(const Json &json, std::optional<qint64> id)
{
    return controlRecordFromJson(json, id);
}

QList<ControlRecord> controlsFromAnswer(const Json &answer, const char *key)
{
    QList<ControlRecord> out;
    const Json *list = json::member(answer, key);
    // A missing key and a value that is not a list both end in an empty result, so the caller
    // cannot tell them from an answer without controls.
    if (!list || !list->is_array())
        return out;
    for (const Json &item : *list)
        if (item.is_object())
            out.append(controlFromJson(item));
    return out;
}

JsonHolder controlsToAnswer(const QList<ControlRecord> &controls)
{
    Json list = Json::array();
    for (const ControlRecord &c : controls)
        list.push_back(controlToJson(c));
    Json body = Json::object();
    body["controls"] = std::move(list);
    return body;
}

qint64 readInt(const Json &json, const char *key)
{
    // Zero stands alike for an absent key, a value that is not a number and a genuine 0; 4.7 gives
    // 4.
    const Json *v = json::member(json, key);
    if (!v)
        return 0;
    return json::truncatedInt(*v).value_or(0);
}

Json formRowToJson(const FormControlsFormRow &row)
{
    Json j = Json::object();
    j["id"] = row.id;
    j["formName"] = row.formName;
    j["title"] = row.title;
    j["sort"] = row.sort;
    j["calculated"] = row.calculated;
    return j;
}

FormControlsFormRow formRowFromJson(const Json &json)
{
    FormControlsFormRow row;
    row.id = readInt(json, "id");
    row.formName = json::requiredString(json, "formName");
    row.title = json::requiredString(json, "title");
    row.sort = readInt(json, "sort");
    const Json *calculated = json::member(json, "calculated");
    // Takes a boolean or a number: true and 1 give true, while 0 and a text such as "true" give
    // false. The type is tested before get<bool>, which throws on any other type.
    row.calculated = calculated && ((calculated->is_boolean() && calculated->get<bool>())
                                    || (calculated->is_number() && calculated->get<double>() != 0));
    return row;
}

Json tableRowToJson(const FormControlsTableRow &row)
{
    Json j = Json::object();
    j["id"] = row.id;
    j["formId"] = row.formId;
    j["tableName"] = row.tableName;
    j["title"] = row.title;
    return j;
}

FormControlsTableRow tableRowFromJson(const Json &json, qint64 formId)
{
    FormControlsTableRow row;
    // The form id comes from the caller, not from the object, although tableRowToJson writes a
    // "formId"; the rows thus carry the id they were asked for.
    row.formId = formId;
    row.id = readInt(json, "id");
    row.tableName = json::requiredString(json, "tableName");
    row.title = json::requiredString(json, "title");
    return row;
}

JsonHolder validationContextToJson(const ControlValidationContext &context)
{
    Json forms = Json::object();
    for (auto it = context.formIdByUpperName.constBegin(); it != context.formIdByUpperName.constEnd(); ++it)
        forms[it.key().toStdString()] = it.value();
    Json tables = Json::object();
    // The map's key is passed on as one whole text, the one ControlValidationContext::tableKey
    // builds, and is not taken apart on either side of the wire.
    for (auto it = context.tableLayoutByFormIdAndTableName.constBegin();
         it != context.tableLayoutByFormIdAndTableName.constEnd(); ++it) {
        Json layout = Json::object();
        layout["fixedCols"] = it->fixedCols;
        layout["fixedRows"] = it->fixedRows;
        layout["columnCount"] = it->columnCount;
        layout["rowCount"] = it->rowCount;
        tables[it.key().toStdString()] = std::move(layout);
    }
    Json j = Json::object();
    j["formIdByUpperName"] = std::move(forms);
    j["tableLayoutByFormIdAndTableName"] = std::move(tables);
    return j;
}

ControlValidationContext validationContextFromJson(const Json &json)
{
    ControlValidationContext ctx;
    if (const Json *forms = json::member(json, "formIdByUpperName"); forms && forms->is_object()) {
        for (auto it = forms->begin(); it != forms->end(); ++it) {
            // The type is tested first, and a number that truncatedInt cannot turn into an id ends
            // in the same error, which carries the form's name. One bad id fails the whole
            // context.
            const auto id = it.value().is_number() ? json::truncatedInt(it.value()) : std::nullopt;
            if (!id)
                throw AppError::invalidArgument(QStringLiteral("formIdByUpperName"),
                                                QStringLiteral("ожидается число"),
                                                QString::fromStdString(it.key()));
            ctx.formIdByUpperName.insert(QString::fromStdString(it.key()), *id);
        }
    }
    if (const Json *tables = json::member(json, "tableLayoutByFormIdAndTableName"); tables && tables->is_object()) {
        for (auto it = tables->begin(); it != tables->end(); ++it) {
            if (!it.value().is_object())
                continue;
            // Only a JSON integer counts: 3 gives 3, while 3.0 is held as a real and gives 0,
            // unlike readInt, which truncates.
            const auto figure = [&](const char *key) -> qint64 {
                const Json *v = json::member(it.value(), key);
                return v && v->is_number_integer() ? v->get<qint64>() : 0;
            };
            // The braces fill the layout by position: fixed columns, fixed rows, column count, row
            // count. LocalFormControlsRepository::loadControlValidationContext uses the same
            // order, so a change to the struct's field order must be followed in both places.
            ctx.tableLayoutByFormIdAndTableName.insert(
                QString::fromStdString(it.key()),
                {figure("fixedCols"), figure("fixedRows"), figure("columnCount"), figure("rowCount")});
        }
    }
    return ctx;
}

FormControlKind kindFromWire(const std::optional<QString> &text)
{
    // An absent text is unequal to both words and falls through to intraTable. The comparison is
    // case-sensitive, so "interform" falls through too.
    if (text == QStringLiteral("interTable"))
        return FormControlKind::interTable;
    if (text == QStringLiteral("interForm"))
        return FormControlKind::interForm;
    return FormControlKind::intraTable;
}

FormControlListFilter listFilterFromWire(const std::optional<QString> &text)
{
    if (text == QStringLiteral("byForm"))
        return FormControlListFilter::byForm;
    if (text == QStringLiteral("byTable"))
        return FormControlListFilter::byTable;
    return FormControlListFilter::all;
}

FormControlOriginFilter originFilterFromWire(const std::optional<QString> &text)
{
    // A blank text means every origin, like an absent one. An empty list would mean the opposite,
    // since loadControls turns it into a condition that no row meets.
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    QList<FormControlOrigin> out;
    for (const QString &item : text->split(QLatin1Char(','))) {
        const FormControlOrigin o = form_control_origin::fromDbValue(item.trimmed());
        // Repeats are dropped and the first place is kept, so a text of three items with one
        // repeated gives at most two origins.
        if (!out.contains(o))
            out.append(o);
    }
    return out;
}

QString originFilterToWire(const QList<FormControlOrigin> &origins)
{
    QStringList words;
    for (FormControlOrigin o : origins)
        words.append(form_control_origin::dbValue(o));
    return words.join(QLatin1Char(','));
}

QList<FormControlsFormRow> formRowsFromAnswer(const Json &answer)
{
    QList<FormControlsFormRow> out;
    if (const Json *list = json::member(answer, "forms"); list && list->is_array())
        for (const Json &item : *list)
            if (item.is_object())
                out.append(formRowFromJson(item));
    return out;
}

QList<FormControlsTableRow> tableRowsFromAnswer(const Json &answer, qint64 formId)
{
    QList<FormControlsTableRow> out;
    if (const Json *list = json::member(answer, "tables"); list && list->is_array())
        for (const Json &item : *list)
            if (item.is_object())
                out.append(tableRowFromJson(item, formId));
    return out;
}

JsonHolder idsBody(const QList<qint64> &ids)
{
    // No ids are written as an empty array, which idsFromBody reads back as an empty list and not
    // as the none it gives for a missing key.
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    Json body = Json::object();
    body["ids"] = std::move(list);
    return body;
}

JsonHolder bulkImportBody(const QList<ControlRecord> &controls, bool replaceAll)
{
    Json body = Json::object();
    body["replaceAll"] = replaceAll;
    // Takes the list from controlsToAnswer, so an import carries its controls in the shape of an
    // answer and bulkImportFromBody can read them with the common reader.
    body["controls"] = (*controlsToAnswer(controls))["controls"];
    return body;
}

std::optional<QList<qint64>> idsFromBody(const Json &body)
{
    const Json *ids = json::member(body, "ids");
    if (!ids || !ids->is_array())
        return std::nullopt;
    QList<qint64> list;
    for (const Json &v : *ids) {
        // One bad element fails the whole list: [1, "2"] throws, and the caller never gets a
        // partial list of ids.
        if (!v.is_number())
            throw AppError::invalidArgument(QStringLiteral("ids"), QStringLiteral("ожидается список чисел"));
        list.append(v.is_number_integer() ? v.get<qint64>() : qint64(v.get<double>()));
    }
    return list;
}

BulkImportRequest bulkImportFromBody(const Json &body)
{
    BulkImportRequest r;
    // Without the key replaceAll stays false, so an import adds to the table and clears it only on
    // an explicit true.
    if (const Json *v = json::member(body, "replaceAll")) {
        if (!v->is_boolean())
            json::typeError("replaceAll", QStringLiteral("логическое значение"));
        r.replaceAll = v->get<bool>();
    }
    // A missing list leaves the controls empty, which together with replaceAll still clears the
    // table in importControlRecords.
    if (const Json *list = json::member(body, "controls")) {
        if (!list->is_array())
            json::typeError("controls", QStringLiteral("список"));
        for (const Json &item : *list)
            if (item.is_object())
                r.controls.append(controlFromJson(item));
    }
    return r;
}

JsonHolder insertedAnswer(qint64 inserted)
{
    Json answer = Json::object();
    answer["inserted"] = inserted;
    return answer;
}

JsonHolder ovtImportAnswer(const ControlsImportResult &result)
{
    Json answer = Json::object();
    answer["inserted"] = result.inserted;
    answer["rejected"] = result.rejected;
    // The key is left out, not written as null, when the result holds no such text.
    if (result.mismatchedText)
        answer["mismatchedText"] = *result.mismatchedText;
    return answer;
}

JsonHolder formRowsAnswer(const QList<FormControlsFormRow> &rows)
{
    Json list = Json::array();
    for (const FormControlsFormRow &f : rows)
        list.push_back(formRowToJson(f));
    Json body = Json::object();
    body["forms"] = std::move(list);
    return body;
}

JsonHolder tableRowsAnswer(const QList<FormControlsTableRow> &rows)
{
    Json list = Json::array();
    for (const FormControlsTableRow &t : rows)
        list.push_back(tableRowToJson(t));
    Json body = Json::object();
    body["tables"] = std::move(list);
    return body;
}

std::optional<QString> textFromBody(const Json &body, const char *key)
{
    const Json *v = json::member(body, key);
    if (!v)
        return std::nullopt;
    // The type error has to leave the function, since get<QString> below needs a text.
    if (!v->is_string())
        json::typeError(key, QStringLiteral("строка"));
    return v->get<QString>();
}

JsonHolder patchedControlJson(const ControlRecord &stored, const Json &body, qint64 id)
{
    // Starting from the stored values makes the body a partial change: {"comment": "x"} alters the
    // comment and keeps the rest, and a null overwrites like any other value. A "kind" in the body
    // is not one of the record's keys and is dropped.
    Json merged = controlToJson(stored);
    // Only the record's own keys: an unknown one is not echoed back
    // (each copy into the ordered answer costs a pass over it).
    for (auto it = body.begin(); it != body.end(); ++it)
        if (merged.contains(it.key()))
            merged[it.key()] = it.value();
    // Set after the loop, so an "id" in the body gives way to the caller's; this also adds the key
    // when the stored record had none.
    merged["id"] = id;
    return merged;
}

} // namespace form_controls_wire
