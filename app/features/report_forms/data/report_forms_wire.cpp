/*
 * Turns the report forms records into JSON and back for both ends of the "/report-forms" routes:
 * request bodies are written and answers read on one side, bodies read and answers written on the
 * other. Each writer shares its key names with a reader further down or up, so a key has to change
 * in both. Three styles of reading occur: required keys fail when missing, strict ones take a
 * given default, and rows and columns of an answer go through the plain json::read helpers.
 * Updates lay a body over the stored record, so keys left out keep their value. The held functions
 * at the end only wrap these results in JsonHolder.
 */
#include "features/report_forms/data/report_forms_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/report_forms/data/form_frs_import_wire.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

using namespace json;

namespace {

// Without a type the key is still written, with null as its value, rather than left out.
Json customTypeJson(const std::optional<CustomRowType> &type)
{
    return type ? Json(customRowTypeDbValue(*type)) : Json(nullptr);
}

} // namespace

// A form without id, name or title is refused, while a missing sort reads as 0 and a missing
// calculated flag as false.
FormRecord formRecordFromJson(const Json &json)
{
    FormRecord r;
    r.id = requiredInt(json, "id");
    r.formName = requiredString(json, "formName");
    r.title = requiredString(json, "title");
    r.sort = strictInt(json, "sort", 0);
    r.calculated = strictBool(json, "calculated", false);
    // An empty hash leaves contentHash unset, so the record holds "no hash" in one form only.
    const QString hash = textForm(json, "contentHash");
    if (!hash.isEmpty())
        r.contentHash = hash;
    return r;
}

Json formRecordToJson(const FormRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["formName"] = record.formName;
    j["title"] = record.title;
    j["sort"] = record.sort;
    j["calculated"] = record.calculated;
    // Unset and empty hashes both leave the key out, matching formRecordFromJson, which never
    // stores an empty one.
    if (record.contentHash && !record.contentHash->isEmpty())
        j["contentHash"] = *record.contentHash;
    return j;
}

// Both ids and both texts are required; the layout numbers and the float flag fall back to 0 and
// false.
FormTableRecord formTableRecordFromJson(const Json &json)
{
    FormTableRecord r;
    r.id = requiredInt(json, "id");
    r.formId = requiredInt(json, "formId");
    r.tableName = requiredString(json, "tableName");
    r.title = requiredString(json, "title");
    r.fixedColumns = strictInt(json, "fixedColumns", 0);
    r.fixedRows = strictInt(json, "fixedRows", 0);
    r.floatType = strictBool(json, "floatType", false);
    r.scan = strictInt(json, "scan", 0);
    return r;
}

// Writes each key that formTableRecordFromJson reads, so a table passes through the pair with its
// fields intact.
Json formTableRecordToJson(const FormTableRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["formId"] = record.formId;
    j["tableName"] = record.tableName;
    j["title"] = record.title;
    j["fixedColumns"] = record.fixedColumns;
    j["fixedRows"] = record.fixedRows;
    j["floatType"] = record.floatType;
    j["scan"] = record.scan;
    return j;
}

// rowFromJson reads these keys on the remote side and rowFromBody takes the same names from a
// request, except that the table id then comes from its caller.
Json tableRowRecordToJson(const TableRowRecord &record)
{
    Json j = Json::object();
    j["tableId"] = record.tableId;
    j["rowIndex"] = record.rowIndex;
    j["height"] = record.height;
    j["isCustom"] = record.isCustom;
    j["customType"] = customTypeJson(record.customType);
    j["comment"] = record.comment;
    return j;
}

Json tableColumnRecordToJson(const TableColumnRecord &record)
{
    Json j = Json::object();
    j["tableId"] = record.tableId;
    j["colIndex"] = record.colIndex;
    j["width"] = record.width;
    j["isCustom"] = record.isCustom;
    j["customType"] = customTypeJson(record.customType);
    j["comment"] = record.comment;
    return j;
}

// An answer needs the table id, the anchor and the merge keys written here, since
// tableTitleRecordFromJson refuses a cell without them.
Json tableTitleRecordToJson(const TableTitleCell &record)
{
    Json j = Json::object();
    j["tableId"] = record.tableId;
    j["rowIndex"] = record.rowIndex;
    j["colIndex"] = record.colIndex;
    j["mergeToRow"] = record.mergeToRow;
    j["mergeToCol"] = record.mergeToCol;
    j["fontName"] = record.fontName;
    j["fontSize"] = record.fontSize;
    j["fontBold"] = record.fontBold;
    j["fontItalic"] = record.fontItalic;
    j["alignVertical"] = record.alignVertical;
    j["alignHorizontal"] = record.alignHorizontal;
    j["orientation"] = record.orientation;
    j["indent"] = record.indent;
    j["text"] = record.text;
    return j;
}

// The defaults differ from titleFromBody: a missing fontSize gives 10 here and 0 there, and
// mergeToRow and mergeToCol are required here but default to 0 there.
TableTitleCell tableTitleRecordFromJson(const Json &json)
{
    TableTitleCell r;
    r.tableId = requiredInt(json, "tableId");
    r.rowIndex = requiredInt(json, "rowIndex");
    r.colIndex = requiredInt(json, "colIndex");
    r.mergeToRow = requiredInt(json, "mergeToRow");
    r.mergeToCol = requiredInt(json, "mergeToCol");
    r.fontName = strictString(json, "fontName");
    r.fontSize = strictInt(json, "fontSize", 10);
    r.fontBold = strictBool(json, "fontBold", false);
    r.fontItalic = strictBool(json, "fontItalic", false);
    r.alignVertical = strictString(json, "alignVertical", QStringLiteral("T"));
    r.alignHorizontal = strictString(json, "alignHorizontal", QStringLiteral("L"));
    r.orientation = strictInt(json, "orientation", 0);
    r.indent = strictInt(json, "indent", 0);
    r.text = strictString(json, "text");
    return r;
}

namespace report_forms_wire {

namespace {

// Puts the id in decimal at the %1 mark: "/report-forms/%1/tables" with id 7 becomes
// "/report-forms/7/tables".
QString withId(const char *pattern, qint64 id)
{
    return QString::fromLatin1(pattern).arg(id);
}

// Collects the entries of one list in an answer, in their order. The element type is what read
// returns, worked out by decltype without calling it. For [{…}, 5, {…}] the number is skipped and
// two records come back. If read throws on an entry, the error leaves this function and no partial
// list is returned.
template <typename Read>
auto listOf(const Json &answer, const char *key, Read read)
{
    QList<decltype(read(Json()))> out;
    if (const Json *list = json::member(answer, key); list && list->is_array())
        for (const Json &e : *list)
            if (e.is_object())
                out.append(read(e));
    return out;
}

// Uses the json::read helpers, not the required and strict readers that forms, tables and titles
// go through. The type is decoded from the database value that customTypeJson wrote.
TableRowRecord rowFromJson(const Json &j)
{
    TableRowRecord r;
    r.tableId = json::readInt(j, "tableId");
    r.rowIndex = json::readInt(j, "rowIndex");
    r.height = json::readDouble(j, "height");
    r.isCustom = json::readBool(j, "isCustom");
    r.customType = customRowTypeFromDb(json::readString(j, "customType"));
    r.comment = json::readString(j, "comment");
    return r;
}

// The column twin of rowFromJson, with colIndex and width in place of rowIndex and height.
TableColumnRecord columnFromJson(const Json &j)
{
    TableColumnRecord c;
    c.tableId = json::readInt(j, "tableId");
    c.colIndex = json::readInt(j, "colIndex");
    c.width = json::readDouble(j, "width");
    c.isCustom = json::readBool(j, "isCustom");
    c.customType = customRowTypeFromDb(json::readString(j, "customType"));
    c.comment = json::readString(j, "comment");
    return c;
}

} // namespace

QString formsPath() { return QStringLiteral("/report-forms"); }
QString formPath(qint64 formId) { return withId("/report-forms/%1", formId); }
// The word "order" stands where formPath has an id; the two routes stay apart because an id is
// always a number.
QString orderPath() { return QStringLiteral("/report-forms/order"); }
QString tablesPath(qint64 formId) { return withId("/report-forms/%1/tables", formId); }
// Takes a table id, not a form id, as do the four paths below it: tablePath(5) is
// "/report-forms/tables/5", while tablesPath(5) is "/report-forms/5/tables", the tables of form 5.
QString tablePath(qint64 tableId) { return withId("/report-forms/tables/%1", tableId); }
QString structurePath(qint64 tableId) { return withId("/report-forms/tables/%1/structure", tableId); }
QString rowsPath(qint64 tableId) { return withId("/report-forms/tables/%1/rows", tableId); }
QString columnsPath(qint64 tableId) { return withId("/report-forms/tables/%1/columns", tableId); }
QString titlesPath(qint64 tableId) { return withId("/report-forms/tables/%1/titles", tableId); }
QString exportFrsPath(qint64 formId) { return withId("/report-forms/%1/export-frs", formId); }
QString exportCalculatedFormulasPath(qint64 formId) { return withId("/report-forms/%1/export-calculated-formulas", formId); }
QString importCalculatedFormulasPath(qint64 formId) { return withId("/report-forms/%1/import-calculated-formulas", formId); }
QString contentHashPath(qint64 formId) { return withId("/report-forms/%1/content-hash", formId); }
QString importFrsPlanPath() { return QStringLiteral("/report-forms/import-frs/plan"); }
QString importFrsApplyPath() { return QStringLiteral("/report-forms/import-frs/apply"); }

// Carries the three keys insertFormFromBody reads; the new form's id is not among them and comes
// back through idFromAnswer.
Json insertFormBody(bool calculated, const QString &formName, const QString &title)
{
    Json body = Json::object();
    body["formName"] = formName;
    body["title"] = title;
    body["calculated"] = calculated;
    return body;
}

Json orderBody(const QList<qint64> &orderedIds)
{
    // Starting from an array rather than a null value makes an empty order go out as [], which
    // orderedIdsFromBody accepts; it refuses null.
    Json ids = Json::array();
    for (qint64 id : orderedIds)
        ids.push_back(id);
    Json body = Json::object();
    body["orderedIds"] = ids;
    return body;
}

// The form id is no part of this body, nor of InsertTableRequest; the route from tablesPath names
// the form.
Json insertTableBody(bool floatType, qint64 scan, const QString &tableName, const QString &title, qint64 fixedColumns,
                     qint64 fixedRows)
{
    Json body = Json::object();
    body["tableName"] = tableName;
    body["title"] = title;
    body["fixedColumns"] = fixedColumns;
    body["fixedRows"] = fixedRows;
    body["floatType"] = floatType;
    body["scan"] = scan;
    return body;
}

Json contentBody(const QString &content)
{
    Json body = Json::object();
    body["content"] = content;
    return body;
}

// Planning offers a list of maps under "maps", sent as [] when there are none, whereas
// importFrsApplyBody sends at most one under "map".
Json importFrsPlanBody(const QString &content, const QList<FormDataMigrationMap> &maps)
{
    Json list = Json::array();
    for (const FormDataMigrationMap &m : maps)
        list.push_back(formDataMigrationMapToJson(m));
    Json body = contentBody(content);
    body["maps"] = list;
    return body;
}

Json importFrsApplyBody(const QString &content, const std::optional<FormDataMigrationMap> &map, bool wipeConfirmed)
{
    Json body = contentBody(content);
    // Without a map the key is left out altogether, and importFrsApplyFromBody then adds nothing
    // for it.
    if (map)
        body["map"] = formDataMigrationMapToJson(*map);
    body["wipeConfirmed"] = wipeConfirmed;
    return body;
}

// Only a JSON integer passes: 7 is taken, but 7.0 and "7" throw the error that names "id".
qint64 idFromAnswer(const Json &answer)
{
    const Json *id = json::member(answer, "id");
    if (!id || !id->is_number_integer())
        throw AppError::invalidArgument(QStringLiteral("id"), QStringLiteral("ожидается целое число"));
    return id->get<qint64>();
}

// One form lacking a required key fails the whole list, because formRecordFromJson throws and
// listOf does not catch.
QList<FormRecord> formsFromAnswer(const Json &answer)
{
    return listOf(answer, "forms", formRecordFromJson);
}

QList<FormTableRecord> tablesFromAnswer(const Json &answer)
{
    return listOf(answer, "tables", formTableRecordFromJson);
}

// This and the two readers below take their lists from the same object, the one structureAnswer
// writes, so one answer serves all three.
QList<TableRowRecord> rowsFromStructure(const Json &structure)
{
    return listOf(structure, "rows", rowFromJson);
}

QList<TableColumnRecord> columnsFromStructure(const Json &structure)
{
    return listOf(structure, "columns", columnFromJson);
}

QList<TableTitleCell> titlesFromStructure(const Json &structure)
{
    return listOf(structure, "titles", tableTitleRecordFromJson);
}

// Does not throw on a bad answer, so a caller cannot tell missing content from content that is
// really empty.
QString contentFromAnswer(const Json &answer)
{
    const Json *v = json::member(answer, "content");
    return v && v->is_string() ? v->get<QString>() : QString();
}

QString contentHashFromAnswer(const Json &answer)
{
    const Json *h = json::member(answer, "contentHash");
    // A string is taken as its text, as dump() would add quotes; other values use their JSON form.
    // Trimming covers both: " ab1 " gives "ab1" and 42 gives "42".
    return h ? (h->is_string() ? h->get<QString>() : QString::fromStdString(h->dump())).trimmed() : QString();
}

// An "error" that is an empty string still counts as a text and is returned empty; none is
// returned only when the key is missing or not a string.
std::optional<QString> refusalText(const Json &errorBody)
{
    const Json *error = json::member(errorBody, "error");
    if (!error || !error->is_string())
        return std::nullopt;
    return error->get<QString>();
}

namespace {

// Takes a whole message, where AppError::invalidArgument takes a key and a reason.
AppError badBody(const QString &text)
{
    return AppError(text, AppError::Kind::InvalidArgument);
}

// There is no default on purpose of the key: the index picks the line or cell being written, so
// falling back to 0 would write to the wrong one. A fraction or a number in quotes fails too.
qint64 requiredIndex(const Json &body, const char *key)
{
    const Json *index = json::member(body, key);
    if (!index || !index->is_number_integer())
        throw AppError::invalidArgument(QString::fromLatin1(key), QStringLiteral("ожидается целое число"));
    return index->get<qint64>();
}

// Merges a body over the stored line of the same index, for rows and columns alike. With row 3
// stored as height 20 and comment "a", the body {"rowIndex": 3, "height": 25} gives height 25 and
// still comment "a". Nothing is saved here; the caller gets the merged record.
template <typename Record>
Record axisFromBody(const Json &body, const QList<Record> &stored, qint64 tableId, const char *indexKey,
                    const char *sizeKey)
{
    // The branches on this must be if constexpr: a row has no colIndex or width and a column no
    // rowIndex or height, so the branch not taken must not be instantiated.
    constexpr bool isRow = std::is_same_v<Record, TableRowRecord>;
    const qint64 at = requiredIndex(body, indexKey);
    // Stays a default record when no stored line has the index, which is how a new line gets its
    // defaults.
    Record r;
    for (const Record &s : stored) {
        qint64 storedIndex;
        if constexpr (isRow)
            storedIndex = s.rowIndex;
        else
            storedIndex = s.colIndex;
        if (storedIndex == at) {
            r = s;
            break;
        }
    }
    // Set after the copy, so the caller's table id wins over the stored one; a "tableId" in the
    // body is not read.
    r.tableId = tableId;
    if constexpr (isRow) {
        // Needed for a new line, whose index is still the default; for a found one it changes
        // nothing.
        r.rowIndex = at;
        r.height = strictDouble(body, sizeKey, r.height);
    } else {
        r.colIndex = at;
        r.width = strictDouble(body, sizeKey, r.width);
    }
    r.isCustom = strictBool(body, "isCustom", r.isCustom);
    // The key is looked up first because the type has no stored value as its fallback: decoding
    // without this test would replace the stored type even when the body does not mention it.
    if (json::member(body, "customType"))
        r.customType = customRowTypeFromDb(strictString(body, "customType"));
    r.comment = strictString(body, "comment", r.comment);
    return r;
}

// Wraps the records as one object with a single list under key, in their given order; no records
// give an empty list, not a missing key. Record is deduced from both the list and the writer, so
// the two must agree.
template <typename Record>
Json listAnswer(const char *key, const QList<Record> &records, Json (*write)(const Record &))
{
    Json list = Json::array();
    for (const Record &r : records)
        list.push_back(write(r));
    Json body = Json::object();
    body[key] = std::move(list);
    return body;
}

} // namespace

// Missing names are not refused here: a body without "formName", or with only spaces in it, yields
// an empty name.
InsertFormRequest insertFormFromBody(const Json &body)
{
    InsertFormRequest r;
    r.formName = strictString(body, "formName").trimmed();
    r.title = strictString(body, "title").trimmed();
    r.calculated = strictBool(body, "calculated", false);
    return r;
}

// Keeps the order and any duplicates as sent, and accepts an empty list. One entry that is no
// number fails the whole request.
QList<qint64> orderedIdsFromBody(const Json &body)
{
    const Json *list = json::member(body, "orderedIds");
    if (!list || !list->is_array())
        throw badBody(QStringLiteral("orderedIds is required"));
    QList<qint64> ids;
    for (const Json &e : *list) {
        // Integers are handled before other numbers so that they never pass through double, which
        // is exact only up to 2^53. Fractions do: 2.9 becomes 2 and -2.9 becomes -2.
        if (e.is_number_integer())
            ids.append(e.get<qint64>());
        else if (e.is_number())
            ids.append(qint64(std::trunc(e.get<double>())));
        else
            throw badBody(QStringLiteral("orderedIds must be a list of integers"));
    }
    return ids;
}

// Works on its own copy of the stored form, so the caller's record is unchanged. Sort and content
// hash stay as stored even if the body names them, and texts are taken untrimmed, unlike in
// insertFormFromBody.
FormRecord mergedFormFromBody(FormRecord stored, const Json &body)
{
    stored.formName = strictString(body, "formName", stored.formName);
    stored.title = strictString(body, "title", stored.title);
    stored.calculated = strictBool(body, "calculated", stored.calculated);
    return stored;
}

// Layout keys left out become 0 or false, since a new table has no stored values to fall back on.
InsertTableRequest insertTableFromBody(const Json &body)
{
    InsertTableRequest r;
    r.tableName = strictString(body, "tableName").trimmed();
    r.title = strictString(body, "title").trimmed();
    r.fixedColumns = strictInt(body, "fixedColumns", 0);
    r.fixedRows = strictInt(body, "fixedRows", 0);
    r.floatType = strictBool(body, "floatType", false);
    r.scan = strictInt(body, "scan", 0);
    return r;
}

// mergedTableFromBody does not read "formId", so a form named in the body can be seen only through
// this call.
std::optional<qint64> formIdOfTableBody(const Json &body)
{
    return strictOptInt(body, "formId");
}

// Each stored value is passed as the default of its own key: {"scan": 2} changes scan alone. An
// explicit 0, false or empty text still overwrites.
FormTableRecord mergedTableFromBody(FormTableRecord stored, const Json &body)
{
    stored.tableName = strictString(body, "tableName", stored.tableName);
    stored.title = strictString(body, "title", stored.title);
    stored.fixedColumns = strictInt(body, "fixedColumns", stored.fixedColumns);
    stored.fixedRows = strictInt(body, "fixedRows", stored.fixedRows);
    stored.scan = strictInt(body, "scan", stored.scan);
    stored.floatType = strictBool(body, "floatType", stored.floatType);
    return stored;
}

// The type of stored selects the row version of axisFromBody; the key names must fit that choice.
TableRowRecord rowFromBody(const Json &body, const QList<TableRowRecord> &stored, qint64 tableId)
{
    return axisFromBody(body, stored, tableId, "rowIndex", "height");
}

TableColumnRecord columnFromBody(const Json &body, const QList<TableColumnRecord> &stored, qint64 tableId)
{
    return axisFromBody(body, stored, tableId, "colIndex", "width");
}

// Takes no stored cell, unlike rowFromBody: a key left out falls back to the default here, not to
// what the cell had before. A caller changing only the text must therefore send the font,
// alignment and merge keys as well to keep them.
TableTitleCell titleFromBody(const Json &body, qint64 tableId)
{
    TableTitleCell t;
    t.tableId = tableId;
    t.rowIndex = requiredIndex(body, "rowIndex");
    t.colIndex = requiredIndex(body, "colIndex");
    t.mergeToRow = strictInt(body, "mergeToRow", 0);
    t.mergeToCol = strictInt(body, "mergeToCol", 0);
    t.fontName = strictString(body, "fontName");
    t.fontSize = strictInt(body, "fontSize", 0);
    t.fontBold = strictBool(body, "fontBold", false);
    t.fontItalic = strictBool(body, "fontItalic", false);
    t.alignVertical = strictString(body, "alignVertical", QStringLiteral("T"));
    t.alignHorizontal = strictString(body, "alignHorizontal", QStringLiteral("L"));
    t.orientation = strictInt(body, "orientation", 0);
    t.indent = strictInt(body, "indent", 0);
    t.text = strictString(body, "text");
    return t;
}

QString contentFromBody(const Json &body)
{
    return strictString(body, "content");
}

// wipeConfirmed is not read when planning and keeps its false default.
FrsImportRequest importFrsPlanFromBody(const Json &body)
{
    FrsImportRequest r;
    r.content = contentFromBody(body);
    r.maps = formDataMigrationMapsFromJsonList(json::member(body, "maps"));
    return r;
}

FrsImportRequest importFrsApplyFromBody(const Json &body)
{
    FrsImportRequest r;
    r.content = contentFromBody(body);
    // A missing key counts as no, so a wipe has to be confirmed explicitly.
    r.wipeConfirmed = strictBool(body, "wipeConfirmed", false);
    // A "map" that is not an object is passed over without an error. The append below then adds
    // the "maps" list, so a body with both gives the single map followed by the others.
    if (const Json *map = json::member(body, "map"); map && map->is_object())
        r.maps.append(formDataMigrationMapFromJson(*map));
    r.maps.append(formDataMigrationMapsFromJsonList(json::member(body, "maps")));
    return r;
}

Json okAnswer()
{
    Json body = Json::object();
    body["ok"] = true;
    return body;
}

Json formsAnswer(const QList<FormRecord> &forms)
{
    return listAnswer("forms", forms, formRecordToJson);
}

Json tablesAnswer(const QList<FormTableRecord> &tables)
{
    return listAnswer("tables", tables, formTableRecordToJson);
}

// Builds the "rows" object first and adds the other two lists to it, lifting each out of its own
// one-key object. All three keys are present even for a table with no lines or titles.
Json structureAnswer(const QList<TableRowRecord> &rows, const QList<TableColumnRecord> &columns,
                     const QList<TableTitleCell> &titles)
{
    Json body = listAnswer("rows", rows, tableRowRecordToJson);
    body["columns"] = listAnswer("columns", columns, tableColumnRecordToJson)["columns"];
    body["titles"] = listAnswer("titles", titles, tableTitleRecordToJson)["titles"];
    return body;
}

// Writes the hash as a string, so contentHashFromAnswer takes it by its text branch.
Json contentHashAnswer(const QString &hash)
{
    Json body = Json::object();
    body["contentHash"] = hash;
    return body;
}

} // namespace report_forms_wire

namespace report_forms_wire::held {

// The leading :: reaches the global writer; the plain name would find this function first. The
// Json result converts to JsonHolder on return, as in the rest of this namespace.
JsonHolder formRecordToJson(const FormRecord &record)
{
    return ::formRecordToJson(record);
}

JsonHolder formTableRecordToJson(const FormTableRecord &record)
{
    return ::formTableRecordToJson(record);
}

JsonHolder tableRowRecordToJson(const TableRowRecord &record)
{
    return ::tableRowRecordToJson(record);
}

JsonHolder tableColumnRecordToJson(const TableColumnRecord &record)
{
    return ::tableColumnRecordToJson(record);
}

JsonHolder tableTitleRecordToJson(const TableTitleCell &record)
{
    return ::tableTitleRecordToJson(record);
}

// The namespace must be spelled out: an unqualified insertFormBody would mean this very function
// and call itself without end. The same holds for the wrappers below.
JsonHolder insertFormBody(bool calculated, const QString &formName, const QString &title)
{
    return report_forms_wire::insertFormBody(calculated, formName, title);
}

JsonHolder orderBody(const QList<qint64> &orderedIds)
{
    return report_forms_wire::orderBody(orderedIds);
}

JsonHolder insertTableBody(bool floatType, qint64 scan, const QString &tableName, const QString &title, qint64 fixedColumns, qint64 fixedRows)
{
    return report_forms_wire::insertTableBody(floatType, scan, tableName, title, fixedColumns, fixedRows);
}

JsonHolder contentBody(const QString &content)
{
    return report_forms_wire::contentBody(content);
}

JsonHolder importFrsPlanBody(const QString &content, const QList<FormDataMigrationMap> &maps)
{
    return report_forms_wire::importFrsPlanBody(content, maps);
}

JsonHolder importFrsApplyBody(const QString &content, const std::optional<FormDataMigrationMap> &map, bool wipeConfirmed)
{
    return report_forms_wire::importFrsApplyBody(content, map, wipeConfirmed);
}

// From here on the wrappers hold answers; the ones from insertFormBody down to importFrsApplyBody
// hold request bodies.
JsonHolder okAnswer()
{
    return report_forms_wire::okAnswer();
}

JsonHolder formsAnswer(const QList<FormRecord> &forms)
{
    return report_forms_wire::formsAnswer(forms);
}

JsonHolder tablesAnswer(const QList<FormTableRecord> &tables)
{
    return report_forms_wire::tablesAnswer(tables);
}

JsonHolder structureAnswer(const QList<TableRowRecord> &rows, const QList<TableColumnRecord> &columns, const QList<TableTitleCell> &titles)
{
    return report_forms_wire::structureAnswer(rows, columns, titles);
}

JsonHolder contentHashAnswer(const QString &hash)
{
    return report_forms_wire::contentHashAnswer(hash);
}

} // namespace report_forms_wire::held
