#include "shared/data/control_record.h"

namespace {
Json optionalText(const std::optional<QString> &v)
{
    return v ? Json(*v) : Json(nullptr);
}
} // namespace

ControlRecord ControlRecord::copyWith(const Changes &c) const
{
    ControlRecord r = *this;
    if (c.leftExpression)
        r.leftExpression = *c.leftExpression;
    if (c.rightExpression)
        r.rightExpression = *c.rightExpression;
    if (c.relation)
        r.relation = *c.relation;
    if (c.cycl)
        r.cycl = *c.cycl;
    if (c.comment)
        r.comment = *c.comment;
    if (c.origin)
        r.origin = *c.origin;
    return r;
}

ControlRecord ControlRecord::fromJson(const Json &j)
{
    ControlRecord r;
    r.id = json::strictOptInt(j, "id");
    r.formName = json::strictOptString(j, "formName");
    r.tableName = json::strictOptString(j, "tableName");
    r.leftExpression = json::strictString(j, "leftExpression");
    r.rightExpression = json::strictString(j, "rightExpression");
    r.relation = json::strictString(j, "relation", QStringLiteral("="));
    r.cycl = json::strictString(j, "cycl");
    r.comment = json::strictString(j, "comment");
    r.origin = form_control_origin::fromDbValue(json::strictOptString(j, "origin"));
    r.userName = json::strictOptString(j, "userName");
    return r;
}

Json ControlRecord::toJson() const
{
    Json j = Json::object();
    if (id)
        j["id"] = *id;
    j["formName"] = optionalText(formName);
    j["tableName"] = optionalText(tableName);
    j["leftExpression"] = leftExpression;
    j["rightExpression"] = rightExpression;
    j["relation"] = relation;
    j["cycl"] = cycl;
    j["comment"] = comment;
    j["origin"] = form_control_origin::dbValue(origin);
    j["userName"] = optionalText(userName);
    return j;
}

FormTableIntraControlRule FormTableIntraControlRule::fromJson(const Json &j)
{
    FormTableIntraControlRule r;
    r.id = json::strictInt(j, "id");
    r.leftExpression = json::strictString(j, "leftExpression");
    r.rightExpression = json::strictString(j, "rightExpression");
    r.relation = json::strictString(j, "relation", QStringLiteral("="));
    r.cycl = json::strictString(j, "cycl");
    r.comment = json::strictString(j, "comment");
    return r;
}

Json FormTableIntraControlRule::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["leftExpression"] = leftExpression;
    j["rightExpression"] = rightExpression;
    j["relation"] = relation;
    j["cycl"] = cycl;
    j["comment"] = comment;
    return j;
}
