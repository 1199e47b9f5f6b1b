#include "features/report_levels/data/report_levels_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

using namespace json;

QString reportLevelsPaths::level(qint64 id)
{
    return kList + QLatin1Char('/') + QString::number(id);
}

QString reportLevelsPaths::sum(qint64 id)
{
    return level(id) + QStringLiteral("/sum");
}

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

Json subReportListToJson(const QList<SubReport> &levels)
{
    Json items = Json::array();
    for (const SubReport &level : levels)
        items.push_back(subReportToJson(level));
    Json body = Json::object();
    body["items"] = std::move(items);
    return body;
}

QList<SubReport> subReportListFromJson(const Json &answer)
{
    QList<SubReport> out;
    const Json *items = member(answer, "items");
    if (!items || !items->is_array())
        return out;
    for (const Json &entry : *items) {
        if (!entry.is_object())
            continue;
        SubReport r;
        r.id = lenientInt(entry, "id", 0);
        r.title = requiredString(entry, "title");
        r.sort = lenientInt(entry, "sort", 0);
        out.append(r);
    }
    return out;
}

Json subReportTitleBody(const QString &title)
{
    Json j = Json::object();
    j["title"] = title;
    return j;
}

Json subReportMoveBody(bool up)
{
    Json j = Json::object();
    j["move"] = up ? "up" : "down";
    return j;
}

Json subReportSumBody(const QList<qint64> &sourceIds)
{
    Json j = Json::object();
    j["sourceIds"] = intListJson(sourceIds);
    return j;
}
