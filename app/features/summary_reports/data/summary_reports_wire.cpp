/*
 * Defines the JSON format of the summary reports: the route paths, the bodies of requests and
 * answers, and the readers that turn them back into records. Writers and readers come in pairs
 * that share their key names, so a key has to change on both sides at once. The request readers
 * fill in defaults for missing or null values and raise a type error for values of the wrong type.
 * The list readers for reports and organisations take a missing list as empty. The functions in
 * the held namespace wrap the writers' results in a JsonHolder, the form in which the remote
 * repository passes bodies to its client.
 */
#include "features/summary_reports/data/summary_reports_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/form_data_entry/data/form_data_entry_wire.h"

#include <cmath>

using namespace json;

SummaryReport summaryReportFromJson(const Json &json)
{
    SummaryReport r;
    r.id = lenientInt(json, "id", 0);
    r.title = strictString(json, "title");
    r.orvanta1Id = strictString(json, "orvanta1Id");
    r.includeAdministration = numericIntList(json, "includeAdministration");
    r.sort = lenientInt(json, "sort", 0);
    // A missing mark reads as "needs recalculation", so figures are not taken for current without
    // the sender saying so.
    r.needRecalc = strictBool(json, "needRecalc", true);
    // No date leaves the field unset, which differs from a date at the epoch. Times travel as
    // milliseconds since the epoch.
    if (const std::optional<qint64> ms = lenientOptInt(json, "dateRecalc"))
        r.dateRecalc = QDateTime::fromMSecsSinceEpoch(*ms);
    r.dateUpdate = QDateTime::fromMSecsSinceEpoch(lenientInt(json, "dateUpdate", 0));
    r.useForCalculatedForms = strictBool(json, "useForCalculatedForms", false);
    return r;
}

Json summaryReportToJson(const SummaryReport &report)
{
    Json j = Json::object();
    j["id"] = report.id;
    j["title"] = report.title;
    j["orvanta1Id"] = report.orvanta1Id;
    j["includeAdministration"] = intListJson(report.includeAdministration);
    j["sort"] = report.sort;
    j["needRecalc"] = report.needRecalc;
    // The key is left out for a report without a recalculation date; the reader above turns its
    // absence back into an unset field.
    if (report.dateRecalc)
        j["dateRecalc"] = report.dateRecalc->toMSecsSinceEpoch();
    j["dateUpdate"] = report.dateUpdate.toMSecsSinceEpoch();
    j["useForCalculatedForms"] = report.useForCalculatedForms;
    return j;
}

namespace {

// Brings a cell or header of any JSON type to text, so a sender may use numbers where this program
// writes strings: "12" and 12 both give 12, true gives true, and null gives an empty text. Strings
// need their own branch because dump() would keep the quotes around them.
QString jsonText(const Json &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_null())
        return QString();
    return QString::fromStdString(v.dump());
}

} // namespace

namespace summary_reports_wire {

QString collectionPath() { return QStringLiteral("/summary-reports"); }
// The routes of one report are built on this one: id 7 gives /summary-reports/7, and
// recalculatePath(7) gives /summary-reports/7/recalculate.
QString reportPath(qint64 id) { return collectionPath() + QLatin1Char('/') + QString::number(id); }
QString exportLegacyPath(qint64 id) { return reportPath(id) + QStringLiteral("/export-legacy"); }
QString importLegacyPath(qint64 id) { return reportPath(id) + QStringLiteral("/import-legacy"); }
QString recalculatePath(qint64 id) { return reportPath(id) + QStringLiteral("/recalculate"); }
QString includedHospitalsPath(qint64 id) { return reportPath(id) + QStringLiteral("/included-hospitals"); }

Json includedHospitalsAnswer(const QList<QPair<qint64, QString>> &hospitals)
{
    Json list = Json::array();
    for (const auto &[id, title] : hospitals) {
        Json e = Json::object();
        e["id"] = id;
        e["title"] = title;
        list.push_back(std::move(e));
    }
    Json body = Json::object();
    body["hospitals"] = std::move(list);
    return body;
}

QList<QPair<qint64, QString>> includedHospitalsFromAnswer(const Json &answer)
{
    QList<QPair<qint64, QString>> out;
    const Json *list = json::member(answer, "hospitals");
    // An answer without a proper list gives no organisations and no error. Entries that are not
    // objects are skipped one by one, so the rest of the list survives.
    if (!list || !list->is_array())
        return out;
    for (const Json &e : *list)
        if (e.is_object())
            out.append({json::lenientInt(e, "id", 0), json::strictString(e, "title")});
    return out;
}

// Summing a form or a table, and the breakdown, live under the form data entry routes and do not
// build on reportPath. Report 7 and form 12 give
// /form-data-entry/summary-reports/7/forms/12/recalculate; the report id comes first, as in the
// parameters.
QString formRecalculatePath(qint64 summaryReportId, qint64 formId)
{
    return QStringLiteral("/form-data-entry/summary-reports/%1/forms/%2/recalculate").arg(summaryReportId).arg(formId);
}

QString tableRecalculatePath(qint64 summaryReportId, qint64 tableId)
{
    return QStringLiteral("/form-data-entry/summary-reports/%1/tables/%2/recalculate").arg(summaryReportId).arg(tableId);
}

QString tableBreakdownPath(qint64 summaryReportId, qint64 tableId)
{
    return QStringLiteral("/form-data-entry/summary-reports/%1/tables/%2/lpu-breakdown")
        .arg(summaryReportId)
        .arg(tableId);
}

Json recalculatedTableAnswer(const CellValueMap &values)
{
    Json body = Json::object();
    body["cellValues"] = cellValuesMapToJsonList(values);
    return body;
}

CellValueMap recalculatedTableFromAnswer(const Json &answer)
{
    const Json *list = json::member(answer, "cellValues");
    // A missing list reads as an empty map, which a caller cannot tell from a table that has no
    // figures.
    return list ? cellValuesFromJsonList(*list) : CellValueMap();
}

Json okAnswer()
{
    Json body = Json::object();
    body["ok"] = true;
    return body;
}

QList<SummaryIncludedHospital> includedHospitalsOf(const Json &answer)
{
    QList<SummaryIncludedHospital> out;
    for (const auto &[id, title] : includedHospitalsFromAnswer(answer))
        out.append(SummaryIncludedHospital{id, title});
    return out;
}

Json breakdownAnswer(const FormTableSummaryBreakdownTable &table)
{
    Json j = Json::object();
    j["title"] = table.title;
    Json headers = Json::array();
    for (const QString &h : table.columnHeaders)
        headers.push_back(h);
    j["columnHeaders"] = headers;
    Json rows = Json::array();
    // Rows stay nested lists in their stored order, since a cell is known only by its place under
    // the headers.
    for (const QStringList &line : table.dataRows) {
        Json l = Json::array();
        for (const QString &t : line)
            l.push_back(t);
        rows.push_back(l);
    }
    j["dataRows"] = rows;
    return j;
}

FormTableSummaryBreakdownTable breakdownFromAnswer(const Json &json)
{
    FormTableSummaryBreakdownTable t;
    t.title = strictString(json, "title");
    if (const Json *headers = strictList(json, "columnHeaders"))
        for (const Json &h : *headers)
            t.columnHeaders.append(jsonText(h));
    if (const Json *rows = strictList(json, "dataRows"))
        for (const Json &line : *rows) {
            // A row that is not a list is an error and is not skipped: leaving it out would
            // silently drop a line from the breakdown.
            if (!line.is_array())
                typeError("dataRows", QStringLiteral("list"));
            QStringList l;
            for (const Json &cell : line)
                l.append(jsonText(cell));
            t.dataRows.append(l);
        }
    return t;
}

QString defaultTitle() { return QStringLiteral("Сводный отчёт"); }

Json titleBody(const QString &title)
{
    Json j = Json::object();
    j["title"] = title;
    return j;
}

Json headerBody(const QString &title, const QString &orvanta1Id, bool useForCalculatedForms)
{
    Json j = Json::object();
    j["title"] = title;
    j["orvanta1Id"] = orvanta1Id;
    j["useForCalculatedForms"] = useForCalculatedForms;
    return j;
}

// Carries the composition and nothing else, because patchRequestFromJson takes the presence of
// this key as the sign of a composition change. An empty list is still sent and empties the
// composition.
Json compositionBody(const QList<qint64> &administrationIds)
{
    Json j = Json::object();
    j["includeAdministration"] = intListJson(administrationIds);
    return j;
}

Json idsBody(const QList<qint64> &ids)
{
    Json j = Json::object();
    j["ids"] = intListJson(ids);
    return j;
}

Json importBody(const QString &text, bool isRps, int year)
{
    Json j = Json::object();
    j["text"] = text;
    j["isRps"] = isRps;
    j["year"] = year;
    return j;
}

Json exportAnswer(const QByteArray &bytes)
{
    Json j = Json::object();
    // JSON strings hold Unicode text, while the file is raw bytes, so it travels as Base64. That
    // alphabet is plain ASCII, so the Latin-1 conversion loses nothing: the bytes of "abc" become
    // "YWJj".
    j["bytesBase64"] = QString::fromLatin1(bytes.toBase64());
    return j;
}

QByteArray bytesFromExportAnswer(const Json &answer)
{
    const Json *value = json::member(answer, "bytesBase64");
    // No value, null and an empty string all mean that there was nothing to export. Another type
    // is an error, so a malformed answer does not pass for an empty file.
    if (!value || value->is_null())
        return {};
    if (!value->is_string())
        json::typeError("bytesBase64", QStringLiteral("строка"));
    const std::string text = value->get<std::string>();
    if (text.empty())
        return {};
    return QByteArray::fromBase64(QByteArray::fromStdString(text));
}

namespace {

// The default stands in only for a missing or null value. An empty string was sent on purpose and
// is kept, so {"title": ""} gives an empty title, while {} gives the default one.
QString stringOr(const Json &body, const char *key, const QString &def)
{
    const Json *v = json::member(body, key);
    if (!v || v->is_null())
        return def;
    if (!v->is_string())
        json::typeError(key, QStringLiteral("строка"));
    return v->get<QString>();
}

bool boolOr(const Json &body, const char *key, bool def)
{
    const Json *v = json::member(body, key);
    if (!v || v->is_null())
        return def;
    if (!v->is_boolean())
        json::typeError(key, QStringLiteral("логическое значение"));
    return v->get<bool>();
}

QList<qint64> numberList(const Json &body, const char *key)
{
    const Json *v = json::member(body, key);
    if (!v || v->is_null())
        return {};
    if (!v->is_array())
        json::typeError(key, QStringLiteral("список"));
    QList<qint64> out;
    for (const Json &e : *v) {
        const std::optional<qint64> id = json::truncatedInt(e);
        // One unusable entry rejects the whole list. For a deletion this means that no shortened
        // list of ids is acted on. The dereference below counts on typeError not returning.
        if (!id)
            json::typeError(key, QStringLiteral("число"));
        out.append(*id);
    }
    return out;
}

} // namespace

PatchRequest patchRequestFromJson(const Json &body)
{
    PatchRequest r;
    // One route serves two kinds of change, and the presence of this key decides between them. It
    // wins over the header keys: a body with both includeAdministration [3, 5] and a title changes
    // only the composition, and the title is not read.
    if (body.contains("includeAdministration")) {
        r.includeAdministration = numberList(body, "includeAdministration");
        return r;
    }
    // A header change replaces all three fields: a key left out is set to its default and does not
    // keep the stored value. A sender therefore has to give all of them, as headerBody does.
    r.title = stringOr(body, "title", defaultTitle());
    r.orvanta1Id = stringOr(body, "orvanta1Id", QString());
    r.useForCalculatedForms = boolOr(body, "useForCalculatedForms", false);
    return r;
}

QString titleFromJson(const Json &body)
{
    return stringOr(body, "title", defaultTitle());
}

ImportRequest importRequestFromJson(const Json &body)
{
    ImportRequest r;
    r.text = stringOr(body, "text", QString());
    r.isRps = boolOr(body, "isRps", true);
    // The year may be left out, and the field then stays as it was initialised, so the receiver
    // can tell "not given" from a number. A value that is present but not usable as a number is an
    // error.
    if (const Json *year = json::member(body, "year"); year && !year->is_null()) {
        r.year = json::truncatedInt(*year);
        if (!r.year)
            json::typeError("year", QStringLiteral("число"));
    }
    return r;
}

QList<qint64> idsFromJson(const Json &body)
{
    return numberList(body, "ids");
}

Json reportsAnswer(const QList<SummaryReport> &reports)
{
    Json list = Json::array();
    for (const SummaryReport &report : reports)
        list.push_back(summaryReportToJson(report));
    Json body = Json::object();
    body["reports"] = std::move(list);
    return body;
}

QList<SummaryReport> reportsFromAnswer(const Json &answer)
{
    QList<SummaryReport> out;
    const Json *reports = json::member(answer, "reports");
    // Same leniency as for the organisations: no list reads as no reports, and entries that are
    // not objects are passed over. Inside an object, summaryReportFromJson applies its own checks.
    if (!reports || !reports->is_array())
        return out;
    for (const Json &e : *reports)
        if (e.is_object())
            out.append(summaryReportFromJson(e));
    return out;
}

} // namespace summary_reports_wire

namespace summary_reports_wire::held {

JsonHolder summaryReportToJson(const SummaryReport &report)
{
    // The leading :: picks the converter at global scope; the bare name would also find this
    // wrapper.
    return ::summaryReportToJson(report);
}

JsonHolder includedHospitalsAnswer(const QList<QPair<qint64, QString>> &hospitals)
{
    return summary_reports_wire::includedHospitalsAnswer(hospitals);
}

JsonHolder recalculatedTableAnswer(const CellValueMap &values)
{
    return summary_reports_wire::recalculatedTableAnswer(values);
}

JsonHolder okAnswer()
{
    // The namespace has to be spelled out here and in the wrappers around it: a bare okAnswer()
    // would find this function first and call itself without end.
    return summary_reports_wire::okAnswer();
}

JsonHolder breakdownAnswer(const FormTableSummaryBreakdownTable &table)
{
    return summary_reports_wire::breakdownAnswer(table);
}

JsonHolder reportsAnswer(const QList<SummaryReport> &reports)
{
    return summary_reports_wire::reportsAnswer(reports);
}

JsonHolder titleBody(const QString &title)
{
    return summary_reports_wire::titleBody(title);
}

JsonHolder headerBody(const QString &title, const QString &orvanta1Id, bool useForCalculatedForms)
{
    return summary_reports_wire::headerBody(title, orvanta1Id, useForCalculatedForms);
}

JsonHolder compositionBody(const QList<qint64> &administrationIds)
{
    return summary_reports_wire::compositionBody(administrationIds);
}

JsonHolder idsBody(const QList<qint64> &ids)
{
    return summary_reports_wire::idsBody(ids);
}

JsonHolder importBody(const QString &text, bool isRps, int year)
{
    return summary_reports_wire::importBody(text, isRps, year);
}

JsonHolder exportAnswer(const QByteArray &bytes)
{
    return summary_reports_wire::exportAnswer(bytes);
}

} // namespace summary_reports_wire::held
