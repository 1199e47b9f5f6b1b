#include "features/report_forms/data/report_forms_wire.h"
#include "shared/data/json.h"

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
