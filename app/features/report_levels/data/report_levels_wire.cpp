#include "features/report_levels/data/report_levels_wire.h"

using namespace json;

Json subReportToJson(const SubReport &report)
{
    Json j = Json::object();
    j["id"] = report.id;
    j["title"] = report.title;
    j["sort"] = report.sort;
    return j;
}

SubReport subReportFromJson(const Json &json)
{
    SubReport r;
    r.id = requiredInt(json, "id");
    r.title = requiredString(json, "title");
    r.sort = requiredInt(json, "sort");
    return r;
}
