#pragma once

#include "features/form_data_entry/data/calculated_condition_record.h"
#include "features/form_data_entry/data/cell_value_map.h"
#include "features/form_data_entry/data/fill_presence_table_meta.h"
#include "features/form_data_entry/data/form_data_admin_node.h"
#include "features/form_data_entry/data/form_data_catalog_records.h"
#include "features/form_data_entry/data/form_data_table_nav_item.h"
#include "features/form_data_entry/data/form_print_records.h"
#include "features/form_data_entry/data/form_table_fill_context.h"
#include "features/form_data_entry/data/form_table_highlight_control.h"
#include "features/form_data_entry/data/form_table_summary_breakdown.h"
#include "features/form_data_entry/data/table_title_style.h"
#include "shared/data/control_record.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The one store of the cell values of the open report year, and of the
// structure and catalogue reads data entry needs. Every operation is
// synchronous and throws AppError (database or transport failures pass
// through unchanged); callers in the desktop program run it on the year
// pair's serial executor.
//
// Cell values are keyed "<column>_<row>" by their stored address (grid index
// plus one, column first). A value of magnitude below 1e-12 is never stored:
// writing it deletes the cell. Summary values of report id 0 are the summary
// report's own; the desktop program writes no other report id.
//
// Two implementations: the local one on the year's main.db and the active
// report level's user-data database, and the remote one over the server's
// form data entry routes, which run the local one on the caller's working
// year. The year arguments of remote calls are not sent: the server always
// works on the caller's working year. Operations marked "local only" fail at
// once with a state error in the remote store (the server offers no route
// for them).
class FormDataEntryRepository : public FormTableLayoutLoader {
public:
    ~FormDataEntryRepository() override = default;

    // --- Cell values ---------------------------------------------------------
    virtual CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) = 0;
    // The summary report's own values (report id 0).
    virtual CellValueMap loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year) = 0;
    // Local only. Organisations without stored cells are absent.
    virtual QMap<qint64, CellValueMap> loadDataCellValuesForHospitals(const QList<qint64> &hospitalIds,
                                                                      qint64 tableId, int year) = 0;
    // One transaction: applied whole or not at all; a later change of the
    // same cell wins. An empty list does nothing.
    virtual void putCellValuesBatch(const QList<CellValueChange> &changes, qint64 hospitalId, qint64 tableId,
                                    int year) = 0;
    virtual void putSummaryCellValuesBatch(const QList<CellValueChange> &changes, qint64 reportId,
                                           qint64 summaryReportId, qint64 tableId, int year) = 0;
    // Replaces the table's values with the map (keys that are not
    // "<int>_<int>" and zero values skipped), whole or not at all.
    virtual void replaceCellValuesForTable(const CellValueMap &values, qint64 hospitalId, qint64 tableId,
                                           int year) = 0;
    virtual void replaceSummaryCellValuesForTable(const CellValueMap &values, qint64 summaryReportId,
                                                  qint64 tableId, int year) = 0;
    virtual void clearCellValuesForTable(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual void clearSummaryCellValuesForTable(qint64 reportId, qint64 summaryReportId, qint64 tableId,
                                                int year) = 0;

    // --- Layout, fill context, navigation -------------------------------------
    // None when the table does not exist.
    std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) override = 0;
    virtual std::optional<FormTableFillContext> loadTableFillContext(qint64 hospitalId, qint64 tableId,
                                                                     int year) = 0;
    virtual std::optional<FormTableFillContext> loadSummaryTableFillContext(qint64 summaryReportId,
                                                                            qint64 tableId, int year) = 0;
    // «<form> — <table> <title>», or «Таблица» for an unknown table.
    virtual QString loadTableFillScreenTitle(qint64 tableId) = 0;
    virtual std::optional<FormAndTableNames> loadFormAndTableNames(qint64 tableId) = 0;
    virtual std::optional<qint64> loadFormIdForTable(qint64 tableId) = 0;
    virtual std::optional<QString> loadAdministrationTitle(qint64 administrationId) = 0;
    virtual std::optional<QString> loadSummaryReportTitle(qint64 summaryReportId) = 0;
    // Every table of the effective forms of the organisation's institution
    // type (calculated forms excluded), by form name, then table name.
    virtual QList<FormDataTableNavItem> loadDataEntryTableNavigationOrder(qint64 administrationId) = 0;
    // The navigation of the first node the summary report includes.
    virtual QList<FormDataTableNavItem> loadSummaryTableNavigationOrder(qint64 summaryReportId) = 0;
    virtual QList<FormTableIntraControlRule> loadIntraTableControls(qint64 tableId) = 0;

    // --- Titles, row heights, column widths -----------------------------------
    // Merges the rectangle of the two corners (any order) into one title;
    // titles that meet it are removed. A single cell is refused.
    virtual void mergeTableTitleCells(qint64 tableId, qint64 row1, qint64 col1, qint64 row2, qint64 col2,
                                      const TableTitleStyle &style) = 0;
    // Stores one title cell, keeping its merge span.
    virtual void upsertTableTitleCell(qint64 tableId, qint64 rowIndex, qint64 colIndex,
                                      const TableTitleStyle &style) = 0;
    // A missing row or column record is created.
    virtual void updateTableRowHeight(qint64 tableId, qint64 rowIndex, double height) = 0;
    virtual void updateTableColumnWidth(qint64 tableId, qint64 colIndex, double width) = 0;

    // --- Transfer files --------------------------------------------------------
    // formFieldIsId: the file's form field holds form ids (.ovt, .rps) rather
    // than names (.ovd, .rpd). Only lines of the year, non-zero and inside the
    // table's data area are stored.
    virtual void importTableFromOvtText(qint64 hospitalId, const std::optional<FormTableLayoutForEntry> &layout,
                                        qint64 tableId, const QString &text, bool formFieldIsId, int year) = 0;
    virtual void importSummaryTableFromLegacyText(const std::optional<FormTableLayoutForEntry> &layout,
                                                  qint64 summaryReportId, qint64 tableId, const QString &text,
                                                  bool formFieldIsId, int year) = 0;
    virtual void importFormFromOvtText(qint64 formId, const QString &formName, qint64 hospitalId,
                                       const QString &text, bool formFieldIsId, int year) = 0;
    // Clears the organisation's year (or only the chosen forms when
    // limitClearToChosenForms and some are chosen), then stores the file's
    // tables. chosenFormNamesUpper empty: every form.
    virtual void importHospitalFromOvtText(bool limitClearToChosenForms, qint64 hospitalId,
                                           const QSet<QString> &chosenFormNamesUpper, const QString &text,
                                           bool formFieldIsId, int year) = 0;
    // The organisation's stored year as a transfer file with form names
    // (.ovd), Windows-1251.
    virtual QByteArray exportHospitalOvdBytes(qint64 hospitalId, int year) = 0;

    // --- Catalogue --------------------------------------------------------------
    virtual QList<FormDataAdminNode> loadAdministrationTree() = 0;
    // The type's effective forms (inherited ones included), by sort, then id.
    virtual QList<FormDataFormSummary> loadFormsForMedicalType(qint64 medicalTypeId) = 0;
    virtual QList<FormDataFormSummary> loadAllFormSummaries() = 0;
    virtual QList<FormDataTableSummary> loadTablesForForm(qint64 formId) = 0;
    virtual QList<qint64> loadTableIdsForForm(qint64 formId) = 0;
    virtual QList<qint64> loadAllFormTableIds() = 0;
    // Roots and children by sort, then id.
    virtual QList<MedicalTypeNodeForEntry> loadMedicalTypesTreeForFormulas() = 0;
    virtual void clearCellValuesForForm(qint64 formId, qint64 hospitalId, int year) = 0;
    virtual void clearCellValuesForHospital(qint64 hospitalId, int year) = 0;

    // --- Print, export, fill presence, formula bundles -------------------------
    // By row, then column.
    virtual QList<FormPrintCellRecord> loadOrderedCellRecords(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual QList<FormPrintCellRecord> loadOrderedSummaryCellRecords(qint64 summaryReportId, qint64 tableId,
                                                                     int year) = 0;
    virtual QList<FormPrintTableMeta> loadFormTablesForPrint(qint64 formId) = 0;
    virtual QList<FormTableTitleForExcel> loadTableTitlesForExcelExport(qint64 tableId) = 0;
    virtual QList<FillPresenceTableMeta> loadFillPresenceCatalog() = 0;
    virtual FilledCellCountsByHospital loadFilledCellCountsByHospital(int year) = 0;
    virtual std::optional<TableFormulaBundle> loadTableFormulaBundle(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual std::optional<TableFormulaBundle> loadSummaryTableFormulaBundle(qint64 summaryReportId, qint64 tableId,
                                                                            int year) = 0;
    virtual std::optional<TableFormulaBundleEntry> loadTableFormulaBundleEntry(qint64 hospitalId, qint64 tableId,
                                                                               int year) = 0;
    virtual std::optional<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntry(qint64 summaryReportId,
                                                                                      qint64 tableId, int year) = 0;

    // --- Highlight controls, calculation conditions ---------------------------
    // The table's own controls, its form's inter-table controls and every
    // inter-form control.
    virtual QList<FormTableHighlightControl> loadTableHighlightControls(qint64 tableId) = 0;
    // One condition per (table, row index, column index); an upsert replaces
    // every column of the one stored there. On the server, writes are for
    // supervisors.
    virtual std::optional<CalculatedConditionRecord> loadCalculatedCondition(qint64 columnIndex, qint64 rowIndex,
                                                                             qint64 tableId) = 0;
    virtual QList<CalculatedConditionRecord> loadCalculatedConditions(qint64 tableId) = 0;
    virtual void upsertCalculatedCondition(const CalculatedConditionRecord &record) = 0;
    virtual void deleteCalculatedCondition(qint64 columnIndex, qint64 rowIndex, qint64 tableId) = 0;

    // --- Recalculation and breakdown -------------------------------------------
    // Each recalculation computes first and then writes all its tables in one
    // transaction; a failure leaves the stored values as they were.
    virtual void recalculateSummaryForm(qint64 formId, qint64 summaryReportId, int year) = 0;
    virtual CellValueMap recalculateSummaryTable(qint64 summaryReportId, qint64 tableId, int year) = 0;
    // onProgress receives the cell texts («строка3 графа5»); never called
    // remotely.
    virtual void recalculateCalculatedForm(qint64 formId, bool roundResults, qint64 summaryReportId, int year,
                                           const std::function<void(const QString &)> &onProgress = {}) = 0;
    virtual CellValueMap recalculateCalculatedTable(bool roundResults, qint64 summaryReportId, qint64 tableId,
                                                    int year) = 0;
    // Local only. The leaves under the report's nodes, in tree order.
    virtual QList<SummaryIncludedHospital> loadSummaryIncludedHospitals(qint64 summaryReportId) = 0;
    // None when the table does not exist or the cell lies outside its data
    // area (0-based data column and row).
    virtual std::optional<FormTableSummaryBreakdownTable>
    loadSummaryLpuBreakdown(qint64 dataColumn, qint64 dataRow, FormTableSummaryBreakdownKind kind,
                            qint64 summaryReportId, qint64 tableId, int year) = 0;
};
