#pragma once

// JSON shapes of the form data store's records as they cross the wire (the
// entry layout of a table, its navigation and fill context, the cell values,
// breakdowns and the catalogue items the remote store reads), read by the
// remote store and written by the server's routes (reading rules:
// shared/data/json_support.h), and the paths of the routes.

#include "shared/data/cell_value_map.h"
#include "shared/data/organisation_tree.h"
#include "shared/data/form_data_catalog_records.h"
#include "shared/services/formula/table_formula_bundle_entry.h"
#include "features/form_data_entry/data/form_table_highlight_control.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown.h"
#include "shared/domain/table_title_cell.h"
#include "shared/data/control_record.h"
#include "features/form_data_entry/data/form_data_table_nav_item.h"
#include "features/form_data_entry/data/form_table_fill_context.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <string>

FormTableTitleCellStyle formTableTitleCellStyleFromJson(const Json &json);
Json formTableTitleCellStyleToJson(const FormTableTitleCellStyle &style);

FormTableLayoutForEntry formTableLayoutForEntryFromJson(const Json &json);
Json formTableLayoutForEntryToJson(const FormTableLayoutForEntry &layout);

FormDataTableNavItem formDataTableNavItemFromJson(const Json &json);
Json formDataTableNavItemToJson(const FormDataTableNavItem &item);

// How a fill context sends its cells: "cellValues", the list of {"column",
// "row", "value"} objects every client reads (the default answer), or
// "cellRuns" (see appendCellRunsJson), the compact form our own remote store
// asks for with the query cells=runs: a third of the text, read without a
// value tree.
enum class FillContextCells { values, runs };
// The query value that asks a fill-context route for "cellRuns".
inline constexpr char kFillContextCellsQuery[] = "cells";
inline constexpr char kFillContextCellsRuns[] = "runs";

// Reads "cellRuns" when the answer has them, else "cellValues". A malformed
// run list fails the read (state): a table shown with part of its values
// would be saved back without them. Elements of "cellValues" follow the
// cell value list's rules (malformed ones skipped, a later one of a cell
// wins), the cells then in column and row order.
FormTableFillContext formTableFillContextFromJson(const Json &json);
// The same read from the answer's text: the runs our server writes last are
// read by a number scanner of their own, the rest as JSON; any other text
// is read whole as JSON, with the same results and failures.
FormTableFillContext formTableFillContextFromJsonText(const QByteArray &text);
// The JSON text of the context, written directly (tens of thousands of
// cells: a value built first would cost several times the read). The cells
// come last, in the form asked for.
std::string formTableFillContextJsonText(const FormTableFillContext &context,
                                         FillContextCells cells = FillContextCells::runs);

// [{"column", "row", "value"}]; malformed elements are skipped, a later
// element of the same cell wins. A value that is not a list reads as empty.
CellValueMap cellValuesFromJsonList(const Json &list);
// Keys that are not "<integer>_<integer>" are skipped.
Json cellValuesMapToJsonList(const CellValueMap &values);
// The cells as that list, written directly in the cells' order; each value
// a real ("12.0" for a whole number), a value that is not finite as null.
void appendCellValueListJson(std::string &out, const StoredCells &cells);
// Appends the cells as one flat list of runs down a column, in the cells'
// order: column, first row, count, then the count values of the rows from
// the first on ([4,6,3,1,2,5.5] is 4_6 = 1, 4_7 = 2, 4_8 = 5.5). A table's
// cells are stored by column, so a run mostly covers a whole column and the
// list holds little more than the values. Every value is written in its
// shortest text that reads back as the same double, a whole number below
// 2^53 as an integer (read exactly, and without the library's
// floating-point path), a value that is not finite as null, which every
// reader refuses.
void appendCellRunsJson(std::string &out, const StoredCells &cells);

// The body of a replacement, {"cellValues": [...]}: the list must be there
// and every element an object with whole-number "column" and "row" and a
// number "value", else an argument failure naming the key
// ("cellValues[2].row: ожидается целое число"); a later element of a cell
// wins.
CellValueMap cellValuesFromReplacementBody(const Json &body, const char *key = "cellValues");

// {"changes": [...]}: element order and repeats kept. An element that is no
// object, or lacks a numeric column, row or value, is passed over; a column
// or row that is a number but not a whole one fails the whole read as the
// replacement's reader fails it ("changes[2].column: ожидается целое
// число").
QList<CellValueChange> cellChangesFromJsonBody(const Json &body);
Json cellChangesToJsonBody(const QList<CellValueChange> &changes);

// The bundle entries of many tables: {"bundles": [{"bundleKey", "fixedRows",
// "totalColumns", "totalRows", "floatType", "cellRuns"}]}, "cellRuns" as
// appendCellRunsJson writes it (hundreds of thousands of cells per request).
// A malformed entry fails the whole read (state): a check over part of the
// figures would report wrong violations.
std::string tableFormulaCellsEntriesJsonText(const QList<TableFormulaCellsEntry> &entries);
QList<TableFormulaBundleEntry> tableFormulaBundleEntriesFromJson(const Json &json);
// The request body of those reads: {"tableIds": [...]}, with "hospitalId"
// for an organisation's figures.
Json formulaBundlesRequestBody(const QList<qint64> &tableIds, std::optional<qint64> hospitalId);


// A control of "/form-controls": id lenient, missing texts "" ("=" for the
// relation).
FormTableHighlightControl formTableHighlightControlFromJson(const Json &json, FormTableHighlightControlKind kind);
FormTableIntraControlRule formTableIntraControlRuleFromListJson(const Json &json);

// A node of "/administration/tree": {"record": {"id", "title", "medicalType"}, "children": [...]}.
OrganisationTreeNode formDataAdminNodeFromJson(const Json &json);
// A form of "/report-forms".
FormDataFormSummary formDataFormSummaryFromJson(const Json &json);
// A table of "/report-forms/<id>/tables".
FormDataTableSummary formDataTableSummaryFromJson(const Json &json);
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
QString summaryTableCells(qint64 summaryReportId, qint64 tableId);
QString summaryTableFillContext(qint64 summaryReportId, qint64 tableId);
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
} // namespace form_data_entry_paths

// What the remote store sends and reads of the answers, so that it builds
// and reads no JSON itself. Lists of an answer that are missing or no list
// read as empty, and their elements that are not objects are skipped.
namespace form_data_entry_wire {

// The "cellValues" of an answer (cellValuesFromJsonList).
CellValueMap cellValuesFromAnswer(const Json &answer);
// The text of a store's refusal, {"error": "<text>"}; none for another body.
std::optional<QString> refusalTextOf(const Json &body);
// The "layout" of a layout answer; none when it is no object.
std::optional<FormTableLayoutForEntry> layoutFromAnswer(const Json &answer);
QList<FormDataTableNavItem> navItemsFromAnswer(const Json &answer);
QList<FormTableIntraControlRule> intraControlRulesFromAnswer(const Json &answer);
QList<FormTableHighlightControl> highlightControlsFromAnswer(const Json &answer, FormTableHighlightControlKind kind);
QList<OrganisationTreeNode> administrationTreeFromAnswer(const Json &answer);
// In the answer's order.
QList<FormDataFormSummary> formSummariesFromAnswer(const Json &answer);
// The lenient "id" of every form of "/report-forms".
QList<qint64> formIdsFromAnswer(const Json &answer);
QList<FormDataTableSummary> tableSummariesFromAnswer(const Json &answer);
// The "effectiveFormIds" of a medical type's forms; non-numbers skipped.
QList<qint64> effectiveFormIdsFromAnswer(const Json &answer);
// The "title" of "/administration/<id>" (strict).
std::optional<QString> administrationTitleFromAnswer(const Json &answer);

// The first report of "/summary-reports" with the id (lenient): its trimmed
// "title" (none when empty), and the first of its "includeAdministration"
// when that is a number (cut to its integral part).
std::optional<QString> summaryReportTitleFromAnswer(const Json &answer, qint64 summaryReportId);
std::optional<qint64> summaryReportFirstAdministrationFromAnswer(const Json &answer, qint64 summaryReportId);

// The corner a title cell is merged to, from a table's structure answer;
// the cell itself when no title starts there.
std::pair<qint64, qint64> titleMergeEndFromStructure(const Json &answer, qint64 rowIndex, qint64 colIndex);

// A table found in the catalogue: its form and names.
struct TableLookup {
    qint64 formId = 0;
    QString formName;
    QString tableName;
    QString title;
};
// Walks the forms of "/report-forms", asking tablesOf for each form's tables
// answer, up to the first table with the id.
std::optional<TableLookup> lookUpTableIn(const Json &formsAnswer, qint64 tableId,
                                         const std::function<JsonHolder(qint64 formId)> &tablesOf);

// Request bodies.
JsonHolder cellChangesBody(const QList<CellValueChange> &changes);
// The changes with "replace": true: the summary table cleared and written in
// one transaction.
JsonHolder summaryReplacementBody(const QList<CellValueChange> &changes);
// {"cellValues": [...]}.
JsonHolder cellValuesReplacementBody(const CellValueMap &values);
JsonHolder formulaBundlesBody(const QList<qint64> &tableIds, std::optional<qint64> hospitalId);
JsonHolder tableTitleBody(qint64 rowIndex, qint64 colIndex, qint64 mergeToRow, qint64 mergeToCol,
                          const TableTitleStyle &style);
// {"rowIndex", "height"} and {"colIndex", "width"}.
JsonHolder rowHeightBody(qint64 rowIndex, double height);
JsonHolder columnWidthBody(qint64 colIndex, double width);

} // namespace form_data_entry_wire
