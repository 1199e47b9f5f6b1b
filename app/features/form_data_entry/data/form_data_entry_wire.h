#pragma once

// JSON shapes of the entry layout of a table, its navigation and fill context, and the cell values as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "features/form_data_entry/data/cell_value_map.h"
#include "features/form_data_entry/data/fill_presence_table_meta.h"
#include "features/form_data_entry/data/form_data_table_nav_item.h"
#include "features/form_data_entry/data/form_table_fill_context.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/data/json_support.h"

#include <QList>
#include <optional>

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
