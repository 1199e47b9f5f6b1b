#pragma once

// JSON shapes of the report forms and the structure of their tables as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "features/report_forms/data/form_record.h"
#include "features/report_forms/data/form_table_record.h"
#include "features/report_forms/data/table_column_record.h"
#include "features/report_forms/data/table_row_record.h"
#include "shared/domain/table_title_cell.h"
#include "shared/data/json_support.h"

#include <QList>
#include <optional>

FormRecord formRecordFromJson(const Json &json);
Json formRecordToJson(const FormRecord &record);

FormTableRecord formTableRecordFromJson(const Json &json);
Json formTableRecordToJson(const FormTableRecord &record);

Json tableRowRecordToJson(const TableRowRecord &record);
Json tableColumnRecordToJson(const TableColumnRecord &record);
Json tableTitleRecordToJson(const TableTitleCell &record);
// The anchor and block keys are required; the rest default as the schema does.
TableTitleCell tableTitleRecordFromJson(const Json &json);
