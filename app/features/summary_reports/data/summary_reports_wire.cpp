#include "features/summary_reports/data/summary_reports_wire.h"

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
