/*
 * Translates report levels, titles, moves and source ids between C++ values and the JSON bodies of
 * the /sub-reports routes. Each body is built as a Json value by a plain function, and the
 * report_levels_wire functions pass the same values on as JsonHolder. The readers differ in
 * strictness: some throw on a wrong type, others fall back to a default or to an empty result.
 */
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

// An answer whose "items" is not an array gives an empty list, the same as a missing one. For
// example, [{"id": 3, "title": "A"}, 5] gives one level with id 3 and sort 0, because the 5 is
// skipped.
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
        // One entry with a missing or ill-typed title fails the whole read, unlike a bad id or
        // sort.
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

qint64 subReportIdFromAnswer(const Json &answer)
{
    const Json *id = json::member(answer, "id");
    // A missing id takes the same path as a wrong type, so a text "7" or a fraction 7.5 throws as
    // well.
    if (!id || !id->is_number_integer())
        throw AppError::invalidArgument(QStringLiteral("id"), QStringLiteral("ожидается целое число"));
    return id->get<qint64>();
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

// Looks at the key alone, so {"title": null} counts as having a title here while
// subReportTitleFromBody returns none for it. Together they let a caller tell an absent title from
// a null one.
bool subReportBodyHasTitle(const Json &body)
{
    return body.contains("title");
}

std::optional<QString> subReportTitleFromBody(const Json &body)
{
    const Json *title = json::member(body, "title");
    if (!title || title->is_null())
        return std::nullopt;
    if (!title->is_string())
        json::typeError("title", QStringLiteral("строка"));
    return title->get<QString>();
}

// An ill-typed "move" gives none instead of an error, and the text is not compared with "up" or
// "down", so the caller has to handle other words.
std::optional<QString> subReportMoveFromBody(const Json &body)
{
    const Json *move = json::member(body, "move");
    if (!move || !move->is_string())
        return std::nullopt;
    return move->get<QString>();
}

QList<qint64> subReportSumSourcesFromBody(const Json &body)
{
    return json::strictIntList(body, "sourceIds");
}

namespace report_levels_wire {

JsonHolder recordAnswer(const SubReport &report)
{
    return subReportToJson(report);
}

JsonHolder listAnswer(const QList<SubReport> &levels)
{
    return subReportListToJson(levels);
}

JsonHolder titleBody(const QString &title)
{
    return subReportTitleBody(title);
}

JsonHolder moveBody(bool up)
{
    return subReportMoveBody(up);
}

JsonHolder sumBody(const QList<qint64> &sourceIds)
{
    return subReportSumBody(sourceIds);
}

} // namespace report_levels_wire
