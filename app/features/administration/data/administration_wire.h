#pragma once

// JSON shapes of the administration tree (the regional administrations and their organisations) as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "shared/data/administration_record.h"
#include "shared/data/json_support.h"

#include <QList>
#include <optional>

AdministrationRecord administrationRecordFromJson(const Json &json);
Json administrationRecordToJson(const AdministrationRecord &record);
AdministrationTreeNode administrationTreeNodeFromJson(const Json &json);
Json administrationTreeNodeToJson(const AdministrationTreeNode &node);
QList<AdministrationTreeNode> administrationTreeFromJsonList(const Json &list);
