#include "features/report_forms/data/report_forms_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/report_forms/data/form_frs_import_wire.h"

#include <algorithm>

using namespace json;

namespace {

Json customTypeJson(const std::optional<CustomRowType> &type)
{
    return type ? Json(customRowTypeDbValue(*type)) : Json(nullptr);
}

} // namespace

FormRecord formRecordFromJson(const Json &json)
{
    FormRecord r;
    r.id = requiredInt(json, "id");
    r.formName = requiredString(json, "formName");
    r.title = requiredString(json, "title");
    r.sort = strictInt(json, "sort", 0);
    r.calculated = strictBool(json, "calculated", false);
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
    if (record.contentHash && !record.contentHash->isEmpty())
        j["contentHash"] = *record.contentHash;
    return j;
}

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

QString withId(const char *pattern, qint64 id)
{
    return QString::fromLatin1(pattern).arg(id);
}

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
QString orderPath() { return QStringLiteral("/report-forms/order"); }
QString tablesPath(qint64 formId) { return withId("/report-forms/%1/tables", formId); }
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
    Json ids = Json::array();
    for (qint64 id : orderedIds)
        ids.push_back(id);
    Json body = Json::object();
    body["orderedIds"] = ids;
    return body;
}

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
    if (map)
        body["map"] = formDataMigrationMapToJson(*map);
    body["wipeConfirmed"] = wipeConfirmed;
    return body;
}

qint64 idFromAnswer(const Json &answer)
{
    const Json *id = json::member(answer, "id");
    if (!id || !id->is_number_integer())
        throw AppError::invalidArgument(QStringLiteral("id"), QStringLiteral("ожидается целое число"));
    return id->get<qint64>();
}

QList<FormRecord> formsFromAnswer(const Json &answer)
{
    return listOf(answer, "forms", formRecordFromJson);
}

QList<FormTableRecord> tablesFromAnswer(const Json &answer)
{
    return listOf(answer, "tables", formTableRecordFromJson);
}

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

QString contentFromAnswer(const Json &answer)
{
    const Json *v = json::member(answer, "content");
    return v && v->is_string() ? v->get<QString>() : QString();
}

QString contentHashFromAnswer(const Json &answer)
{
    const Json *h = json::member(answer, "contentHash");
    return h ? (h->is_string() ? h->get<QString>() : QString::fromStdString(h->dump())).trimmed() : QString();
}

std::optional<QString> refusalText(const Json &errorBody)
{
    const Json *error = json::member(errorBody, "error");
    if (!error || !error->is_string())
        return std::nullopt;
    return error->get<QString>();
}

} // namespace report_forms_wire
