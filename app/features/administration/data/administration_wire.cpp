#include "features/administration/data/administration_wire.h"

using namespace json;

AdministrationRecord administrationRecordFromJson(const Json &json)
{
    AdministrationRecord r;
    r.id = requiredInt(json, "id");
    r.title = requiredString(json, "title");
    r.parentId = strictOptInt(json, "parentId");
    r.medicalType = strictInt(json, "medicalType", 0);
    r.country = strictBool(json, "country", false);
    r.sort = strictInt(json, "sort", 0);
    r.orvanta1Id = strictString(json, "orvanta1Id");
    return r;
}

Json administrationRecordToJson(const AdministrationRecord &record)
{
    Json j = Json::object();
    j["id"] = record.id;
    j["title"] = record.title;
    j["parentId"] = optionalJson(record.parentId);
    j["medicalType"] = record.medicalType;
    j["country"] = record.country;
    j["sort"] = record.sort;
    j["orvanta1Id"] = record.orvanta1Id;
    return j;
}

AdministrationTreeNode administrationTreeNodeFromJson(const Json &json)
{
    const Json *record = member(json, "record");
    if (!record || !record->is_object())
        typeError("record", QStringLiteral("объект"));
    AdministrationTreeNode n;
    n.record = administrationRecordFromJson(*record);
    n.children = childList<AdministrationTreeNode>(json, administrationTreeNodeFromJson);
    return n;
}

Json administrationTreeNodeToJson(const AdministrationTreeNode &node)
{
    Json j = Json::object();
    j["record"] = administrationRecordToJson(node.record);
    j["children"] = childrenJson(node.children, administrationTreeNodeToJson);
    return j;
}

QList<AdministrationTreeNode> administrationTreeFromJsonList(const Json &list)
{
    return objectList<AdministrationTreeNode>(list, "tree", administrationTreeNodeFromJson);
}
