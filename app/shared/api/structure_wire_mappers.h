#pragma once

// JSON shapes of the form structure and cell data records, shared by the
// server's routes and the remote repositories so that what one side writes
// the other reads back field for field. Readers throw AppError on a required
// key that is missing or ill-typed and on an optional key of another type;
// lenient integers and malformed list elements never fail.

#include "features/form_data_entry/data/cell_value_map.h"
#include "features/form_data_entry/data/fill_presence_table_meta.h"
#include "features/form_data_entry/data/form_data_table_nav_item.h"
#include "features/form_data_entry/data/form_table_fill_context.h"
#include "features/report_forms/data/form_record.h"
#include "features/report_forms/data/form_table_record.h"
#include "features/report_forms/data/table_column_record.h"
#include "features/report_forms/data/table_row_record.h"
#include "features/report_forms/data/table_title_record.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/data/json_support.h"

#include <QList>

FormRecord formRecordFromJson(const Json &json);
Json formRecordToJson(const FormRecord &record);

FormTableRecord formTableRecordFromJson(const Json &json);
Json formTableRecordToJson(const FormTableRecord &record);

Json tableRowRecordToJson(const TableRowRecord &record);
Json tableColumnRecordToJson(const TableColumnRecord &record);
Json tableTitleRecordToJson(const TableTitleRecord &record);
// The anchor and block keys are required; the rest default as the schema does.
TableTitleRecord tableTitleRecordFromJson(const Json &json);

FormTableTitleCellStyle formTableTitleCellStyleFromJson(const Json &json);
Json formTableTitleCellStyleToJson(const FormTableTitleCellStyle &style);

FormTableLayoutForEntry formTableLayoutForEntryFromJson(const Json &json);
Json formTableLayoutForEntryToJson(const FormTableLayoutForEntry &layout);

FormDataTableNavItem formDataTableNavItemFromJson(const Json &json);
Json formDataTableNavItemToJson(const FormDataTableNavItem &item);

FormTableFillContext formTableFillContextFromJson(const Json &json);
Json formTableFillContextToJson(const FormTableFillContext &context);

// [{"column", "row", "value"}]; malformed elements are skipped, a later
// element of the same cell wins. A value that is not a list reads as empty.
CellValueMap cellValuesFromJsonList(const Json &list);
// Keys that are not "<integer>_<integer>" are skipped.
Json cellValuesMapToJsonList(const CellValueMap &values);

// {"changes": [...]}: element order and repeats kept.
QList<CellValueChange> cellChangesFromJsonBody(const Json &body);
Json cellChangesToJsonBody(const QList<CellValueChange> &changes);

FillPresenceTableMeta fillPresenceTableMetaFromJson(const Json &json);
Json fillPresenceTableMetaToJson(const FillPresenceTableMeta &meta);

FilledCellCountsByHospital filledCellCountsByHospitalFromJson(const Json &json);
Json filledCellCountsByHospitalToJson(const FilledCellCountsByHospital &counts);
