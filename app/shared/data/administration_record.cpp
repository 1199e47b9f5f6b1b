#include "shared/data/administration_record.h"

#include "shared/data/tree_json.h"

AdministrationRecord AdministrationRecord::fromJson(const Json &j)
{
    AdministrationRecord r;
    r.id = json::strictInt(j, "id");
    r.title = json::strictString(j, "title");
    r.parentId = json::strictOptInt(j, "parentId");
    r.medicalType = json::strictInt(j, "medicalType");
    r.country = json::strictBool(j, "country");
    r.sort = json::strictInt(j, "sort");
    r.orvanta1Id = json::strictString(j, "orvanta1Id");
    return r;
}

Json AdministrationRecord::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["parentId"] = parentId ? Json(*parentId) : Json(nullptr);
    j["medicalType"] = medicalType;
    j["country"] = country;
    j["sort"] = sort;
    j["orvanta1Id"] = orvanta1Id;
    return j;
}

AdministrationTreeNode AdministrationTreeNode::fromJson(const Json &j)
{
    return {json::strictObject<AdministrationRecord>(j, "record"),
            json::strictObjectList<AdministrationTreeNode>(j, "children")};
}

Json AdministrationTreeNode::toJson() const
{
    Json j = Json::object();
    j["record"] = record.toJson();
    j["children"] = json::objectListJson(children);
    return j;
}

SummaryAdminNode SummaryAdminNode::fromTreeNode(const AdministrationTreeNode &node)
{
    SummaryAdminNode s{node.record.id, node.record.title, {}};
    for (const auto &child : node.children)
        s.children << fromTreeNode(child);
    return s;
}

SummaryAdminNode SummaryAdminNode::fromJson(const Json &j)
{
    return {json::strictInt(j, "id"), json::strictString(j, "title"),
            json::strictObjectList<SummaryAdminNode>(j, "children")};
}

Json SummaryAdminNode::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["children"] = json::objectListJson(children);
    return j;
}
