#include "features/medical_types/data/medical_types_wire.h"

using namespace json;

MedicalTypeRecord medicalTypeRecordFromJson(const Json &json)
{
    MedicalTypeRecord r;
    r.id = requiredInt(json, "id");
    r.type = requiredString(json, "type");
    r.sort = strictInt(json, "sort", 0);
    r.parentId = strictOptInt(json, "parentId");
    r.inheritFormsFromParent = strictBool(json, "inheritFormsFromParent", false);
    return r;
}

Json medicalTypeRecordToJson(const MedicalTypeRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["type"] = record.type;
    j["sort"] = record.sort;
    j["parentId"] = optionalJson(record.parentId);
    j["inheritFormsFromParent"] = record.inheritFormsFromParent;
    return j;
}

MedicalTypeTreeNode medicalTypeTreeNodeFromJson(const Json &json)
{
    const Json *record = member(json, "record");
    if (!record || !record->is_object())
        typeError("record", QStringLiteral("объект"));
    MedicalTypeTreeNode n;
    n.record = medicalTypeRecordFromJson(*record);
    n.children = childList<MedicalTypeTreeNode>(json, medicalTypeTreeNodeFromJson);
    return n;
}

Json medicalTypeTreeNodeToJson(const MedicalTypeTreeNode &node)
{
    Json j = Json::object();
    j["record"] = medicalTypeRecordToJson(node.record);
    j["children"] = childrenJson(node.children, medicalTypeTreeNodeToJson);
    return j;
}

QList<MedicalTypeTreeNode> medicalTypeTreeFromJsonList(const Json &list)
{
    return objectList<MedicalTypeTreeNode>(list, "tree", medicalTypeTreeNodeFromJson);
}

QList<MedicalTypeDropdownRow> medicalTypeDropdownRowsFromJson(const Json &list)
{
    return objectList<MedicalTypeDropdownRow>(list, "rows", [](const Json &e) {
        MedicalTypeDropdownRow r;
        r.id = requiredInt(e, "id");
        r.displayLabel = requiredString(e, "displayLabel");
        r.selectable = strictBool(e, "selectable", true);
        return r;
    });
}

Json medicalTypeDropdownRowToJson(const MedicalTypeDropdownRow &row)
{
    Json j = Json::object();
    j["id"] = row.id;
    j["displayLabel"] = row.displayLabel;
    j["selectable"] = row.selectable;
    return j;
}
