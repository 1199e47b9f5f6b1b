#pragma once

#include "core/database/local_database.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"

// The form data store on the open year's databases: every statement of data
// entry. It borrows both connections and never opens or closes one.
class LocalFormDataEntryRepository final : public FormDataEntryRepository {
public:
    LocalFormDataEntryRepository(LocalDatabase &main, LocalDatabase &userData);

    CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) override;
    CellValueMap loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year) override;
    QMap<qint64, CellValueMap> loadDataCellValuesForHospitals(const QList<qint64> &hospitalIds, qint64 tableId,
                                                              int year) override;
    void putCellValuesBatch(const QList<CellValueChange> &changes, qint64 hospitalId, qint64 tableId,
                            int year) override;
    void putSummaryCellValuesBatch(const QList<CellValueChange> &changes, qint64 reportId, qint64 summaryReportId,
                                   qint64 tableId, int year) override;
    void replaceCellValuesForTable(const CellValueMap &values, qint64 hospitalId, qint64 tableId, int year) override;
    void replaceSummaryCellValuesForTable(const CellValueMap &values, qint64 summaryReportId, qint64 tableId,
                                          int year) override;
    void clearCellValuesForTable(qint64 hospitalId, qint64 tableId, int year) override;
    void clearSummaryCellValuesForTable(qint64 reportId, qint64 summaryReportId, qint64 tableId, int year) override;

    std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) override;
    std::optional<FormTableFillContext> loadTableFillContext(qint64 hospitalId, qint64 tableId, int year) override;
    std::optional<FormTableFillContext> loadSummaryTableFillContext(qint64 summaryReportId, qint64 tableId,
                                                                    int year) override;
    QString loadTableFillScreenTitle(qint64 tableId) override;
    std::optional<FormAndTableNames> loadFormAndTableNames(qint64 tableId) override;
    std::optional<qint64> loadFormIdForTable(qint64 tableId) override;
    std::optional<QString> loadAdministrationTitle(qint64 administrationId) override;
    std::optional<QString> loadSummaryReportTitle(qint64 summaryReportId) override;
    QList<FormDataTableNavItem> loadDataEntryTableNavigationOrder(qint64 administrationId) override;
    QList<FormDataTableNavItem> loadSummaryTableNavigationOrder(qint64 summaryReportId) override;
    QList<FormTableIntraControlRule> loadIntraTableControls(qint64 tableId) override;

    void mergeTableTitleCells(qint64 tableId, qint64 row1, qint64 col1, qint64 row2, qint64 col2,
                              const TableTitleStyle &style) override;
    void upsertTableTitleCell(qint64 tableId, qint64 rowIndex, qint64 colIndex, const TableTitleStyle &style) override;
    void updateTableRowHeight(qint64 tableId, qint64 rowIndex, double height) override;
    void updateTableColumnWidth(qint64 tableId, qint64 colIndex, double width) override;

    QList<OrganisationTreeNode> loadAdministrationTree() override;
    QList<FormDataFormSummary> loadFormsForMedicalType(qint64 medicalTypeId) override;
    QList<FormDataFormSummary> loadAllFormSummaries() override;
    QList<FormDataTableSummary> loadTablesForForm(qint64 formId) override;
    QList<qint64> loadTableIdsForForm(qint64 formId) override;
    QList<qint64> loadAllFormTableIds() override;
    void clearCellValuesForForm(qint64 formId, qint64 hospitalId, int year) override;
    void clearCellValuesForHospital(qint64 hospitalId, int year) override;

    QList<TableFormulaBundleEntry> loadTableFormulaBundleEntries(qint64 hospitalId, const QList<qint64> &tableIds,
                                                                 int year) override;
    QList<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntries(qint64 summaryReportId,
                                                                        const QList<qint64> &tableIds,
                                                                        int year) override;

    QList<FormTableHighlightControl> loadTableHighlightControls(qint64 tableId) override;


    // --- Reads the server's routes answer on their own -------------------------
    // The table whose form and table names (trimmed, upper-cased by the
    // database) are among the candidate spellings; none when no table matches.
    std::optional<qint64> findTableIdByNameCandidates(const QStringList &formCandidates,
                                                      const QStringList &tableCandidates);
    // Per stored cell the sum over the organisations (zero sums included).
    CellValueMap loadSummedCellValues(const QList<qint64> &hospitalIds, qint64 tableId, int year);
    // The figures of loadTableFormulaBundleEntries and
    // loadSummaryTableFormulaBundleEntries with their cells as read (the
    // formula-bundles routes write them straight to the answer).
    QList<TableFormulaCellsEntry> loadTableFormulaCellsEntries(qint64 hospitalId, const QList<qint64> &tableIds,
                                                               int year);
    QList<TableFormulaCellsEntry> loadSummaryTableFormulaCellsEntries(qint64 summaryReportId,
                                                                      const QList<qint64> &tableIds, int year);

private:
    // Each throws the not-found error for an id the year does not hold.
    void requireTable(qint64 tableId);
    template <typename Values>
    void refuseFractions(qint64 tableId, const Values &values);
    void requireForm(qint64 formId);
    void requireSummaryReport(qint64 summaryReportId);
    // The tables an organisation fills, in order; none for a node that is
    // gone (a summary's composition may still name it).
    QList<FormDataTableNavItem> navigationOrderOf(qint64 administrationId);
    // The tables of a form; none for a form that is gone (a transfer file
    // may name one).
    QList<FormDataTableSummary> tablesOfForm(qint64 formId);
    QList<TableFormulaCellsEntry> loadCellsEntries(const QList<qint64> &tableIds, const QString &valuesSql,
                                                   const QVariantList &valuesArgs);

    LocalDatabase &_main;
    LocalDatabase &_userData;
};
