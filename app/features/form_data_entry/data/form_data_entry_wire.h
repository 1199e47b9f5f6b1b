#pragma once

// JSON shapes of the form data store's records as they cross the wire (the
// entry layout of a table, its navigation and fill context, the cell values,
// breakdowns and the catalogue items the remote store reads), read by the
// remote store and written by the server's routes (reading rules:
// shared/data/json_support.h), and the paths of the routes.

#include "features/form_data_entry/data/cell_value_map.h"
#include "features/form_data_entry/data/form_data_admin_node.h"
#include "features/form_data_entry/data/form_data_catalog_records.h"
#include "features/form_data_entry/data/form_print_records.h"
#include "features/form_data_entry/data/form_table_highlight_control.h"
#include "features/form_data_entry/data/form_table_summary_breakdown.h"
#include "shared/domain/table_title_cell.h"
#include "shared/data/control_record.h"
#include "features/form_data_entry/data/fill_presence_table_meta.h"
#include "features/form_data_entry/data/form_data_table_nav_item.h"
#include "features/form_data_entry/data/form_table_fill_context.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>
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
// The same list read into and written from stored cells, element by element.
StoredCells storedCellsFromJsonList(const Json &list);
Json storedCellsToJsonList(const StoredCells &cells);

// {"changes": [...]}: element order and repeats kept.
QList<CellValueChange> cellChangesFromJsonBody(const Json &body);
Json cellChangesToJsonBody(const QList<CellValueChange> &changes);

// The bundle entries of many tables: {"bundles": [{"bundleKey", "fixedRows",
// "totalColumns", "totalRows", "floatType", "cells"}]}, "cells" a flat list
// of column, row, value triples (tens of thousands of cells per request: a
// list of objects would cost several times as much to write and read). A
// malformed entry fails the whole read (state): a check over part of the
// figures would report wrong violations.
Json tableFormulaBundleEntriesToJson(const QList<TableFormulaBundleEntry> &entries);
QList<TableFormulaBundleEntry> tableFormulaBundleEntriesFromJson(const Json &json);
// The request body of those reads: {"tableIds": [...]}, with "hospitalId"
// for an organisation's figures.
Json formulaBundlesRequestBody(const QList<qint64> &tableIds, std::optional<qint64> hospitalId);

FillPresenceTableMeta fillPresenceTableMetaFromJson(const Json &json);
Json fillPresenceTableMetaToJson(const FillPresenceTableMeta &meta);

FilledCellCountsByHospital filledCellCountsByHospitalFromJson(const Json &json);
Json filledCellCountsByHospitalToJson(const FilledCellCountsByHospital &counts);

Json formTableSummaryBreakdownTableToJson(const FormTableSummaryBreakdownTable &table);
// Missing or null members read empty; a line that is no list fails.
FormTableSummaryBreakdownTable formTableSummaryBreakdownTableFromJson(const Json &json);

// A control of "/form-controls": id lenient, missing texts "" ("=" for the
// relation).
FormTableHighlightControl formTableHighlightControlFromJson(const Json &json, FormTableHighlightControlKind kind);
FormTableIntraControlRule formTableIntraControlRuleFromListJson(const Json &json);

// A node of "/administration/tree": {"record": {"id", "title", "medicalType"}, "children": [...]}.
FormDataAdminNode formDataAdminNodeFromJson(const Json &json);
// A form of "/report-forms".
FormDataFormSummary formDataFormSummaryFromJson(const Json &json);
// A table of "/report-forms/<id>/tables".
FormDataTableSummary formDataTableSummaryFromJson(const Json &json);
FormPrintTableMeta formPrintTableMetaFromJson(const Json &json);
// A title of "/report-forms/tables/<id>/structure".
TableTitleCell formTableTitleForExcelFromJson(const Json &json);
// The title object the report-forms routes store.
Json tableTitleWireObject(qint64 rowIndex, qint64 colIndex, qint64 mergeToRow, qint64 mergeToCol,
                          const TableTitleStyle &style);
// The style keys of a title object; a key of the wrong type fails (state).
TableTitleStyle tableTitleStyleFromWireObject(const Json &json);

// The route paths (under the API base).
namespace form_data_entry_paths {
QString tableCells(qint64 tableId);
QString tableLayout(qint64 tableId);
QString tableFillContext(qint64 tableId);
QString tableMeta(qint64 tableId);
QString tableCellsSummed(qint64 tableId);
QString tableLookup();
QString tableNavigation(qint64 administrationId);
QString fillPresenceCatalog();
QString fillPresenceFilledCounts();
QString summaryTableCells(qint64 summaryReportId, qint64 tableId);
QString summaryTableFillContext(qint64 summaryReportId, qint64 tableId);
QString summaryTableBreakdown(qint64 summaryReportId, qint64 tableId);
QString summaryTableRecalculate(qint64 summaryReportId, qint64 tableId);
QString summaryTableRecalculateCalculated(qint64 summaryReportId, qint64 tableId);
QString summaryFormRecalculate(qint64 summaryReportId, qint64 formId);
QString summaryFormRecalculateCalculated(qint64 summaryReportId, qint64 formId);
QString formulaBundles();
QString summaryFormulaBundles(qint64 summaryReportId);

// Routes of other groups the remote store reads.
QString reportForms();
QString reportFormTables(qint64 formId);
QString reportFormTableStructure(qint64 tableId);
QString reportFormTableTitles(qint64 tableId);
// One merge of title cells, made by the server in one transaction.
QString tableTitlesMerge(qint64 tableId);
QString reportFormTableRows(qint64 tableId);
QString reportFormTableColumns(qint64 tableId);
QString formControls();
QString administrationTree();
QString administration(qint64 id);
QString medicalTypeForms(qint64 typeId);
QString summaryReports();
QString summaryIncludedHospitals(qint64 summaryReportId);
} // namespace form_data_entry_paths
