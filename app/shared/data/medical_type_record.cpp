#include "shared/data/medical_type_record.h"

#include "shared/data/tree_json.h"

MedicalTypeRecord MedicalTypeRecord::fromJson(const Json &j)
{
    MedicalTypeRecord r;
    r.id = json::strictInt(j, "id");
    r.type = json::strictString(j, "type");
    r.sort = json::strictInt(j, "sort");
    r.parentId = json::strictOptInt(j, "parentId");
    r.inheritFormsFromParent = json::strictBool(j, "inheritFormsFromParent");
    return r;
}

Json MedicalTypeRecord::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["type"] = type;
    j["sort"] = sort;
    j["parentId"] = parentId ? Json(*parentId) : Json(nullptr);
    j["inheritFormsFromParent"] = inheritFormsFromParent;
    return j;
}

MedicalTypeTreeNode MedicalTypeTreeNode::fromJson(const Json &j)
{
    return {json::strictObject<MedicalTypeRecord>(j, "record"), json::strictObjectList<MedicalTypeTreeNode>(j, "children")};
}

Json MedicalTypeTreeNode::toJson() const
{
    Json j = Json::object();
    j["record"] = record.toJson();
    j["children"] = json::objectListJson(children);
    return j;
}

QString MedicalTypeDropdownRow::labelFor(const QString &typeName, int depth)
{
    if (depth <= 0)
        return typeName;
    return QString(depth, QLatin1Char('-')) + QLatin1Char(' ') + typeName;
}

MedicalTypeDropdownRow MedicalTypeDropdownRow::fromJson(const Json &j)
{
    return {json::strictInt(j, "id"), json::strictString(j, "displayLabel"), json::strictBool(j, "selectable", true)};
}

Json MedicalTypeDropdownRow::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["displayLabel"] = displayLabel;
    j["selectable"] = selectable;
    return j;
}
