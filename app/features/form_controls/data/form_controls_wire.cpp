#include "features/form_controls/data/form_controls_wire.h"

using namespace json;

ControlRecord controlRecordFromJson(const Json &json, std::optional<qint64> id)
{
    ControlRecord r;
    r.id = id ? id : lenientOptInt(json, "id");
    r.formName = strictOptString(json, "formName");
    r.tableName = strictOptString(json, "tableName");
    r.leftExpression = strictString(json, "leftExpression");
    r.rightExpression = strictString(json, "rightExpression");
    r.relation = strictString(json, "relation", QStringLiteral("="));
    r.cycl = strictString(json, "cycl");
    r.comment = strictString(json, "comment");
    r.origin = form_control_origin::fromDbValue(strictOptString(json, "origin"));
    r.userName = strictOptString(json, "userName");
    return r;
}

Json controlRecordToJson(const ControlRecord &record)
{
    Json j = Json::object();
    if (record.id)
        j["id"] = *record.id;
    j["formName"] = optionalJson(record.formName);
    j["tableName"] = optionalJson(record.tableName);
    j["leftExpression"] = record.leftExpression;
    j["rightExpression"] = record.rightExpression;
    j["relation"] = record.relation;
    j["cycl"] = record.cycl;
    j["comment"] = record.comment;
    j["origin"] = form_control_origin::dbValue(record.origin);
    j["userName"] = optionalJson(record.userName);
    return j;
}
