/*
 * Declares the variant of ReportFormsRepository that works over HTTP, so code written against the
 * base class can run without a local database. Its only state is a reference to the API client,
 * and each method is complete in itself. The exception is the file import, where the plan returned
 * by planFrsImportFromFile has to be passed to applyFrsImport.
 */
#pragma once

#include "shared/data/json_holder.h"

#include "features/report_forms/data/report_forms_repository.h"
#include "shared/data/json_support.h"

class OrvantaApiClient;

// The catalogue through the server's /report-forms routes, which run the
// local store on the caller's working year. Whole-form writes have no route
// (the structure import serves them) and fail at once.
class RemoteReportFormsRepository : public ReportFormsRepository {
public:
    // The client is borrowed, not owned: it must outlive this object.
    explicit RemoteReportFormsRepository(OrvantaApiClient &client) : _client(client) {}

    QList<FormRecord> loadForms() override;
    // An empty result means that no form has this name; request failures are thrown instead.
    std::optional<qint64> formIdByName(const QString &formName) override;
    qint64 insertForm(bool calculated, const QString &formName, const QString &title) override;
    void updateForm(const FormRecord &form) override;
    void deleteForm(qint64 formId) override;
    void reorderForms(const QList<qint64> &orderedIds) override;

    QList<FormTableRecord> loadTables(qint64 formId) override;
    // C++ takes default arguments from the static type used in the call, so these defaults count
    // only for calls made through this class, not through the base.
    qint64 insertTable(bool floatType, qint64 formId, qint64 scan, const QString &tableName, const QString &title,
                       qint64 fixedColumns = 0, qint64 fixedRows = 0) override;
    void updateTable(const FormTableRecord &table) override;
    void deleteTable(qint64 tableId) override;
    void deleteTablesByNames(qint64 formId, const QStringList &tableNames) override;

    QList<TableRowRecord> loadRows(qint64 tableId) override;
    QList<TableColumnRecord> loadColumns(qint64 tableId) override;
    QList<TableTitleCell> loadTitles(qint64 tableId) override;
    void upsertRow(const TableRowRecord &row) override;
    void upsertColumn(const TableColumnRecord &column) override;
    void upsertTitle(const TableTitleCell &title) override;
    void deleteTitle(qint64 tableId, qint64 rowIndex, qint64 colIndex) override;

    FrsFormData exportForm(qint64 formId) override;
    // Throws for any argument, without a request.
    FormImportOutcome importForm(const FrsFormData &form) override;
    QString exportFormFileContent(qint64 formId) override;
    QString buildCalculatedFormulasExportString(qint64 formId) override;
    void importCalculatedFormulasFromLegacyText(qint64 formId, const QString &text) override;
    QString computeFormStructureHash(qint64 formId) override;
    // The year and its folder are accepted for the interface's sake and not used.
    FormFrsImportPlan planFrsImportFromFile(const QString &path, std::optional<int> year = std::nullopt,
                                            const QString &yearDir = {}) override;
    FormFrsImportResult applyFrsImport(const FormFrsImportPlan &plan, const QString &backupDir, bool wipeConfirmed,
                                       std::optional<int> year, const QString &yearDir) override;
    // Returns an empty optional for any form, so callers must be ready to export without a map.
    std::optional<FormDataMigrationMap> buildMigrationMapForExport(qint64 formId, const QString &formName) override;

private:
    // Fetches the JSON behind loadRows, loadColumns and loadTitles. The holder is returned by
    // value, which keeps the document alive while the caller decodes it.
    JsonHolder structure(qint64 tableId);

    OrvantaApiClient &_client;
};
