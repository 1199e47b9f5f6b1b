// The JSON of the intra-table control rules (declared with the records in
// control_record.h).
#include "shared/data/control_record.h"
#include "shared/data/json.h"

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
