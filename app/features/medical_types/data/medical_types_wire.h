#pragma once

// JSON shapes of the institution types, their tree and their drop-down rows as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "shared/data/json_support.h"
#include "shared/data/medical_type_record.h"

#include <QList>
#include <optional>

MedicalTypeRecord medicalTypeRecordFromJson(const Json &json);
Json medicalTypeRecordToJson(const MedicalTypeRecord &record);
MedicalTypeTreeNode medicalTypeTreeNodeFromJson(const Json &json);
Json medicalTypeTreeNodeToJson(const MedicalTypeTreeNode &node);
QList<MedicalTypeTreeNode> medicalTypeTreeFromJsonList(const Json &list);
QList<MedicalTypeDropdownRow> medicalTypeDropdownRowsFromJson(const Json &list);
Json medicalTypeDropdownRowToJson(const MedicalTypeDropdownRow &row);
