/*
 * Declares the implementation of the form data store that works through an API client instead of a
 * database. Callers hold it as a FormDataEntryRepository and need not know which store they have,
 * though one read is refused here with an AppError. The year parameters stay in the signatures
 * because the interface has them. Single-table reads and writes go straight to a route, while
 * form-wide and hospital-wide calls first read the catalogue and then repeat the single-table
 * call.
 */
#pragma once

#include "features/form_data_entry/data/form_data_entry_repository.h"

class OrvantaApiClient;

namespace form_data_entry_wire {
// A forward declaration is enough, as the type appears here only in the return type of a private
// method that is declared and not defined. The wire header stays out of the includes of this one.
struct TableLookup;
}

// The form data store over the server's routes. The server runs the local
// store on the caller's working year, so no call sends a year. Reads that
// need the catalogue of other groups (forms and tables, controls, the
// organisation tree, the summary reports) go to those groups' routes.
class RemoteFormDataEntryRepository final : public FormDataEntryRepository {
public:
    // Keeps a reference to the client and does not own it, so the client must outlive the
    // repository.
    explicit RemoteFormDataEntryRepository(OrvantaApiClient &client);

    CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) override;
    CellValueMap loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year) override;
    // Throws for any arguments, an empty hospital list included; code that may run against the
    // server must not depend on it.
    QMap<qint64, CellValueMap> loadDataCellValuesForHospitals(const QList<qint64> &hospitalIds, qint64 tableId,
                                                              int year) override;
    void putCellValuesBatch(const QList<CellValueChange> &changes, qint64 hospitalId, qint64 tableId,
                            int year) override;
    void putSummaryCellValuesBatch(const QList<CellValueChange> &changes, qint64 reportId, qint64 summaryReportId,
                                   qint64 tableId, int year) override;
    void replaceCellValuesForTable(const CellValueMap &values, qint64 hospitalId, qint64 tableId, int year) override;
    // Entries with an unreadable key or a value that is practically zero are not sent.
    void replaceSummaryCellValuesForTable(const CellValueMap &values, qint64 summaryReportId, qint64 tableId,
                                          int year) override;
    void clearCellValuesForTable(qint64 hospitalId, qint64 tableId, int year) override;
    void clearSummaryCellValuesForTable(qint64 reportId, qint64 summaryReportId, qint64 tableId, int year) override;

    // None means the server answered 404; other failures throw.
    std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) override;
    std::optional<FormTableFillContext> loadTableFillContext(qint64 hospitalId, qint64 tableId, int year) override;
    std::optional<FormTableFillContext> loadSummaryTableFillContext(qint64 summaryReportId, qint64 tableId,
                                                                    int year) override;
    // Falls back to a general word for a table when the id is not found, so the screen has a title
    // in any case but a failed request.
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
    // Makes a read and then a write, unlike the merge above, which is a single request.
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

    // Repeated table ids are asked for once, so the result need not line up with the list passed
    // in; match entries by table and not by position.
    QList<TableFormulaBundleEntry> loadTableFormulaBundleEntries(qint64 hospitalId, const QList<qint64> &tableIds,
                                                                 int year) override;
    QList<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntries(qint64 summaryReportId,
                                                                        const QList<qint64> &tableIds,
                                                                        int year) override;

    QList<FormTableHighlightControl> loadTableHighlightControls(qint64 tableId) override;


private:
    // Shared by the title, the names and the form id lookups. Empty when no form has the table.
    std::optional<form_data_entry_wire::TableLookup> lookUpTable(qint64 tableId);
    QList<FormDataFormSummary> reportFormsList();

    // The only state of the class; being a reference, it also rules out assigning one repository
    // to another.
    OrvantaApiClient &_client;
};
