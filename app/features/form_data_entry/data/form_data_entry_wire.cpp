#include "features/form_data_entry/data/form_data_entry_wire.h"

#include "shared/api/wire_json.h"

using namespace wire;

namespace {

QString jsonText(const Json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_null())
        return QString();
    return QString::fromStdString(v.dump());
}

} // namespace

Json formTableSummaryBreakdownTableToJson(const FormTableSummaryBreakdownTable &table)
{
    Json j = Json::object();
    j["title"] = table.title;
    Json headers = Json::array();
    for (const QString &h : table.columnHeaders)
        headers.push_back(h);
    j["columnHeaders"] = headers;
    Json rows = Json::array();
    for (const QStringList &line : table.dataRows) {
        Json l = Json::array();
        for (const QString &t : line)
            l.push_back(t);
        rows.push_back(l);
    }
    j["dataRows"] = rows;
    return j;
}

FormTableSummaryBreakdownTable formTableSummaryBreakdownTableFromJson(const Json &json)
{
    FormTableSummaryBreakdownTable t;
    t.title = optionalString(json, "title");
    if (const Json *headers = optionalList(json, "columnHeaders"))
        for (const Json &h : *headers)
            t.columnHeaders.append(jsonText(h));
    if (const Json *rows = optionalList(json, "dataRows"))
        for (const Json &line : *rows) {
            if (!line.is_array())
                typeError("dataRows", QStringLiteral("list"));
            QStringList l;
            for (const Json &cell : line)
                l.append(jsonText(cell));
            t.dataRows.append(l);
        }
    return t;
}

FormTableHighlightControl formTableHighlightControlFromJson(const Json &json, FormTableHighlightControlKind kind)
{
    FormTableHighlightControl c;
    c.id = lenientInt(json, "id", 0);
    c.kind = kind;
    c.leftExpression = optionalString(json, "leftExpression");
    c.rightExpression = optionalString(json, "rightExpression");
    c.relation = optionalString(json, "relation", QStringLiteral("="));
    c.cycl = optionalString(json, "cycl");
    c.comment = optionalString(json, "comment");
    return c;
}

FormTableIntraControlRule formTableIntraControlRuleFromListJson(const Json &json)
{
    FormTableIntraControlRule r;
    r.id = lenientInt(json, "id", 0);
    r.leftExpression = optionalString(json, "leftExpression");
    r.rightExpression = optionalString(json, "rightExpression");
    r.relation = optionalString(json, "relation", QStringLiteral("="));
    r.cycl = optionalString(json, "cycl");
    r.comment = optionalString(json, "comment");
    return r;
}

FormDataAdminNode formDataAdminNodeFromJson(const Json &json)
{
    const Json *record = optionalObject(json, "record");
    if (!record)
        typeError("record", QStringLiteral("object"));
    FormDataAdminNode n;
    n.id = lenientInt(*record, "id", 0);
    n.title = requiredString(*record, "title");
    n.medicalType = lenientInt(*record, "medicalType", 0);
    if (const Json *children = optionalList(json, "children"))
        for (const Json &c : *children)
            if (c.is_object())
                n.children.append(formDataAdminNodeFromJson(c));
    return n;
}

FormDataFormSummary formDataFormSummaryFromJson(const Json &json)
{
    return FormDataFormSummary{lenientInt(json, "id", 0), requiredString(json, "formName"),
                               requiredString(json, "title"), lenientInt(json, "sort", 0),
                               optionalBool(json, "calculated", false)};
}

FormDataTableSummary formDataTableSummaryFromJson(const Json &json)
{
    return FormDataTableSummary{lenientInt(json, "id", 0), requiredString(json, "tableName"),
                                requiredString(json, "title")};
}

FormPrintTableMeta formPrintTableMetaFromJson(const Json &json)
{
    optionalStringOrNone(json, "title");
    return FormPrintTableMeta{lenientInt(json, "id", 0), requiredString(json, "tableName"),
                              lenientInt(json, "fixedRows", 0), optionalBool(json, "floatType", false)};
}

FormTableTitleForExcel formTableTitleForExcelFromJson(const Json &json)
{
    FormTableTitleForExcel t;
    t.rowIndex = lenientInt(json, "rowIndex", 0);
    t.colIndex = lenientInt(json, "colIndex", 0);
    t.mergeToRow = lenientInt(json, "mergeToRow", 0);
    t.mergeToCol = lenientInt(json, "mergeToCol", 0);
    t.text = optionalString(json, "text");
    t.alignHorizontal = optionalString(json, "alignHorizontal", QStringLiteral("L"));
    t.alignVertical = optionalString(json, "alignVertical", QStringLiteral("T"));
    t.fontName = optionalString(json, "fontName");
    t.fontSize = lenientInt(json, "fontSize", 10);
    t.fontBold = optionalBool(json, "fontBold", false);
    t.fontItalic = optionalBool(json, "fontItalic", false);
    t.orientation = lenientInt(json, "orientation", 0);
    return t;
}

Json tableTitleWireObject(qint64 rowIndex, qint64 colIndex, qint64 mergeToRow, qint64 mergeToCol,
                          const TableTitleStyle &style)
{
    Json j = Json::object();
    j["rowIndex"] = rowIndex;
    j["colIndex"] = colIndex;
    j["mergeToRow"] = mergeToRow;
    j["mergeToCol"] = mergeToCol;
    j["fontName"] = style.fontName;
    j["fontSize"] = style.fontSize;
    j["fontBold"] = style.fontBold;
    j["fontItalic"] = style.fontItalic;
    j["alignVertical"] = style.alignVertical;
    j["alignHorizontal"] = style.alignHorizontal;
    j["orientation"] = style.orientation;
    j["indent"] = style.indent;
    j["text"] = style.text;
    return j;
}

namespace form_data_entry_paths {

namespace {
QString id(qint64 v)
{
    return QString::number(v);
}
const QString kBase = QStringLiteral("/form-data-entry");
QString summary(qint64 summaryReportId)
{
    return kBase + QStringLiteral("/summary-reports/") + id(summaryReportId);
}
} // namespace

QString tableCells(qint64 tableId) { return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/cells"); }
QString tableLayout(qint64 tableId) { return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/layout"); }
QString tableFillContext(qint64 tableId)
{
    return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/fill-context");
}
QString tableMeta(qint64 tableId) { return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/meta"); }
QString tableCellsSummed(qint64 tableId)
{
    return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/cells-summed");
}
QString tableLookup() { return kBase + QStringLiteral("/tables/lookup"); }
QString tableNavigation(qint64 administrationId)
{
    return kBase + QStringLiteral("/administration/") + id(administrationId) + QStringLiteral("/table-navigation");
}
QString fillPresenceCatalog() { return kBase + QStringLiteral("/fill-presence/catalog"); }
QString fillPresenceFilledCounts() { return kBase + QStringLiteral("/fill-presence/filled-counts"); }
QString summaryTableCells(qint64 s, qint64 t) { return summary(s) + QStringLiteral("/tables/") + id(t) + QStringLiteral("/cells"); }
QString summaryTableFillContext(qint64 s, qint64 t)
{
    return summary(s) + QStringLiteral("/tables/") + id(t) + QStringLiteral("/fill-context");
}
QString summaryTableBreakdown(qint64 s, qint64 t)
{
    return summary(s) + QStringLiteral("/tables/") + id(t) + QStringLiteral("/lpu-breakdown");
}
QString summaryTableRecalculate(qint64 s, qint64 t)
{
    return summary(s) + QStringLiteral("/tables/") + id(t) + QStringLiteral("/recalculate");
}
QString summaryTableRecalculateCalculated(qint64 s, qint64 t)
{
    return summary(s) + QStringLiteral("/tables/") + id(t) + QStringLiteral("/recalculate-calculated");
}
QString summaryFormRecalculate(qint64 s, qint64 f)
{
    return summary(s) + QStringLiteral("/forms/") + id(f) + QStringLiteral("/recalculate");
}
QString summaryFormRecalculateCalculated(qint64 s, qint64 f)
{
    return summary(s) + QStringLiteral("/forms/") + id(f) + QStringLiteral("/recalculate-calculated");
}

QString reportForms() { return QStringLiteral("/report-forms"); }
QString reportFormTables(qint64 formId) { return QStringLiteral("/report-forms/") + id(formId) + QStringLiteral("/tables"); }
QString reportFormTableStructure(qint64 tableId)
{
    return QStringLiteral("/report-forms/tables/") + id(tableId) + QStringLiteral("/structure");
}
QString reportFormTableTitles(qint64 tableId)
{
    return QStringLiteral("/report-forms/tables/") + id(tableId) + QStringLiteral("/titles");
}
QString reportFormTableRows(qint64 tableId) { return QStringLiteral("/report-forms/tables/") + id(tableId) + QStringLiteral("/rows"); }
QString reportFormTableColumns(qint64 tableId)
{
    return QStringLiteral("/report-forms/tables/") + id(tableId) + QStringLiteral("/columns");
}
QString formControls() { return QStringLiteral("/form-controls"); }
QString administrationTree() { return QStringLiteral("/administration/tree"); }
QString administration(qint64 v) { return QStringLiteral("/administration/") + id(v); }
QString medicalTypeForms(qint64 typeId) { return QStringLiteral("/medical-types/") + id(typeId) + QStringLiteral("/forms"); }
QString summaryReports() { return QStringLiteral("/summary-reports"); }

} // namespace form_data_entry_paths
