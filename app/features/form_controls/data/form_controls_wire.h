#pragma once

// JSON shapes of the control rules as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "shared/data/control_record.h"
#include "shared/data/json_support.h"

#include <QList>
#include <optional>

// An id given by the caller wins over the object's "id".
ControlRecord controlRecordFromJson(const Json &json, std::optional<qint64> id = std::nullopt);
Json controlRecordToJson(const ControlRecord &record);
