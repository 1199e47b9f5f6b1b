/*
 * Translates the print and fill-presence records to and from JSON, and builds the request paths
 * they travel over. The catalogue and the filled counts go both ways, so the writer and the reader
 * of each must agree on the wrapping key and the field names; form tables and title cells are only
 * read here. Answers are read in two steps: the wrapping key is looked up, then its content is
 * converted. A missing wrapping key gives an empty result, not a failure.
 */
#include "features/form_printing/data/form_data_print_wire.h"
#include "shared/data/json.h"

using namespace json;

namespace {

// A missing key, a value that is no array and an item that is no object are passed over silently.
// An exception from read is not caught, so one refused record ends the whole list.
template <typename Record, typename Read>
QList<Record> objectsOf(const Json &answer, const char *key, Read read)
{
    QList<Record> out;
    const Json *list = member(answer, key);
    if (!list || !list->is_array())
        return out;
    for (const Json &item : *list)
        if (item.is_object())
            out.append(read(item));
    return out;
}

std::string answerText(const Json &body)
{
    // Writes compact text. With the replace handler, invalid UTF-8 in a name becomes the
    // replacement character; the default handler would throw and lose the whole answer.
    return body.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

} // namespace

FillPresenceTableMeta fillPresenceTableMetaFromJson(const Json &json)
{
    FillPresenceTableMeta m;
    m.tableId = lenientInt(json, "tableId", 0);
    m.formId = lenientInt(json, "formId", 0);
    m.formName = strictString(json, "formName");
    m.tableName = strictString(json, "tableName");
    m.dataCellCapacity = lenientInt(json, "dataCellCapacity", 0);
    return m;
}

Json fillPresenceTableMetaToJson(const FillPresenceTableMeta &meta)
{
    Json j = Json::object();
    j["tableId"] = meta.tableId;
    j["formId"] = meta.formId;
    j["formName"] = meta.formName;
    j["tableName"] = meta.tableName;
    j["dataCellCapacity"] = meta.dataCellCapacity;
    return j;
}

FilledCellCountsByHospital filledCellCountsByHospitalFromJson(const Json &json)
{
    FilledCellCountsByHospital out;
    if (!json.is_object())
        return out;
    // Iterators are used instead of a range loop because the ids are in the member keys, which a
    // range loop does not give.
    for (auto org = json.begin(); org != json.end(); ++org) {
        const std::optional<qint64> orgId = parseIndexText(QString::fromStdString(org.key()));
        if (!orgId || !org->is_object())
            continue;
        // This creates the organisation's entry even if no table follows, so {"7": {}} yields
        // organisation 7 with an empty map.
        QMap<qint64, qint64> &tables = out[*orgId];
        for (auto t = org->begin(); t != org->end(); ++t) {
            const std::optional<qint64> tableId = parseIndexText(QString::fromStdString(t.key()));
            // A count that is no number drops its table instead of counting as zero: {"7": {"12":
            // 3, "13": "4"}} keeps only table 12 with 3.
            const std::optional<qint64> count = t->is_number() ? truncatedInt(*t) : std::nullopt;
            if (tableId && count)
                tables.insert(*tableId, *count);
        }
    }
    return out;
}

Json filledCellCountsByHospitalToJson(const FilledCellCountsByHospital &counts)
{
    Json out = Json::object();
    for (auto org = counts.cbegin(); org != counts.cend(); ++org) {
        // Starts as an object, not null, so that an organisation without tables is written as {};
        // the reader skips an organisation whose value is no object.
        Json tables = Json::object();
        for (auto t = org.value().cbegin(); t != org.value().cend(); ++t)
            tables[std::to_string(t.key())] = t.value();
        // JSON keys are text, so ids are written in decimal: organisation 5 with 3 cells in table
        // 12 becomes {"5": {"12": 3}}.
        out[std::to_string(org.key())] = tables;
    }
    return out;
}

FormPrintTableMeta formPrintTableMetaFromJson(const Json &json)
{
    // The result is dropped, as the record built below takes no title; the call can matter only
    // through a failure it raises.
    strictOptString(json, "title");
    // The values are matched by position, so their order must follow FormPrintTableMeta.
    return FormPrintTableMeta{lenientInt(json, "id", 0), requiredString(json, "tableName"),
                              lenientInt(json, "fixedRows", 0), strictBool(json, "floatType", false)};
}

TableTitleCell formTableTitleForExcelFromJson(const Json &json)
{
    TableTitleCell t;
    t.rowIndex = lenientInt(json, "rowIndex", 0);
    t.colIndex = lenientInt(json, "colIndex", 0);
    t.mergeToRow = lenientInt(json, "mergeToRow", 0);
    t.mergeToCol = lenientInt(json, "mergeToCol", 0);
    t.text = strictString(json, "text");
    t.alignHorizontal = strictString(json, "alignHorizontal", QStringLiteral("L"));
    t.alignVertical = strictString(json, "alignVertical", QStringLiteral("T"));
    t.fontName = strictString(json, "fontName");
    t.fontSize = lenientInt(json, "fontSize", 10);
    t.fontBold = strictBool(json, "fontBold", false);
    t.fontItalic = strictBool(json, "fontItalic", false);
    t.orientation = lenientInt(json, "orientation", 0);
    return t;
}

std::string fillPresenceCatalogAnswer(const QList<FillPresenceTableMeta> &catalog)
{
    // An array from the start, so an empty catalogue is sent as [] and not as null.
    Json list = Json::array();
    for (const FillPresenceTableMeta &m : catalog)
        list.push_back(fillPresenceTableMetaToJson(m));
    Json body = Json::object();
    body["catalog"] = list;
    return answerText(body);
}

QList<FillPresenceTableMeta> fillPresenceCatalogFromAnswer(const Json &answer)
{
    return objectsOf<FillPresenceTableMeta>(answer, "catalog", fillPresenceTableMetaFromJson);
}

std::string filledCellCountsAnswer(const FilledCellCountsByHospital &counts)
{
    Json body = Json::object();
    body["filledByHospital"] = filledCellCountsByHospitalToJson(counts);
    return answerText(body);
}

FilledCellCountsByHospital filledCellCountsFromAnswer(const Json &answer)
{
    const Json *counts = member(answer, "filledByHospital");
    return counts ? filledCellCountsByHospitalFromJson(*counts) : FilledCellCountsByHospital();
}

QList<FormPrintTableMeta> formPrintTablesFromAnswer(const Json &answer)
{
    return objectsOf<FormPrintTableMeta>(answer, "tables", formPrintTableMetaFromJson);
}

QList<TableTitleCell> tableTitlesForExcelFromAnswer(const Json &answer)
{
    return objectsOf<TableTitleCell>(answer, "titles", formTableTitleForExcelFromJson);
}

namespace form_data_print_paths {

QString fillPresenceCatalog() { return QStringLiteral("/form-data-entry/fill-presence/catalog"); }
QString fillPresenceFilledCounts() { return QStringLiteral("/form-data-entry/fill-presence/filled-counts"); }
// The form id comes before "tables" here, while the structure path below has the table id after
// it: 12 gives /report-forms/12/tables and /report-forms/tables/12/structure.
QString reportFormTables(qint64 formId)
{
    return QStringLiteral("/report-forms/") + QString::number(formId) + QStringLiteral("/tables");
}
QString reportFormTableStructure(qint64 tableId)
{
    return QStringLiteral("/report-forms/tables/") + QString::number(tableId) + QStringLiteral("/structure");
}

} // namespace form_data_print_paths
