#include "features/summary_reports/data/summary_reports_wire.h"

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
    r.needRecalc = strictBool(json, "needRecalc", true);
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
    if (report.dateRecalc)
        j["dateRecalc"] = report.dateRecalc->toMSecsSinceEpoch();
    j["dateUpdate"] = report.dateUpdate.toMSecsSinceEpoch();
    j["useForCalculatedForms"] = report.useForCalculatedForms;
    return j;
}

QList<qint64> parseIncludeAdministrationJson(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    const Json parsed = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return {};
    QList<qint64> ids;
    for (const Json &e : parsed) {
        if (e.is_number_integer())
            ids.append(e.get<qint64>());
        else if (e.is_number_float() && std::isfinite(e.get<double>()))
            ids.append(qint64(std::trunc(e.get<double>())));
        else
            return {};
    }
    return ids;
}

namespace summary_reports_wire {

QString collectionPath() { return QStringLiteral("/summary-reports"); }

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
    if (!reports || !reports->is_array())
        return out;
    for (const Json &e : *reports)
        if (e.is_object())
            out.append(summaryReportFromJson(e));
    return out;
}

} // namespace summary_reports_wire
