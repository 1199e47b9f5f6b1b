#pragma once

#include "features/report_forms/data/form_frs_import_plan.h"
#include "features/report_forms/data/form_record.h"
#include "features/report_forms/data/form_table_record.h"
#include "features/report_forms/data/frs_form_data.h"
#include "features/report_forms/data/table_column_record.h"
#include "features/report_forms/data/table_row_record.h"
#include "shared/domain/table_title_cell.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The one store of the report forms catalogue: forms, their tables, and
// each table's rows, columns and title cells, with the catalogue's files
// (structure file, calculated formulas), the structure hash and the
// structure import. Synchronous; every failure throws AppError. The local
// store works on the year's main database, the remote one on the server's
// /report-forms routes; callers never choose.
class ReportFormsRepository {
public:
    virtual ~ReportFormsRepository() = default;

    virtual QList<FormRecord> loadForms() = 0;
    virtual std::optional<qint64> formIdByName(const QString &formName) = 0;
    virtual qint64 insertForm(bool calculated, const QString &formName, const QString &title) = 0;
    virtual void updateForm(const FormRecord &form) = 0;
    virtual void deleteForm(qint64 formId) = 0;
    virtual void reorderForms(const QList<qint64> &orderedIds) = 0;

    virtual QList<FormTableRecord> loadTables(qint64 formId) = 0;
    virtual qint64 insertTable(bool floatType, qint64 formId, qint64 scan, const QString &tableName,
                               const QString &title, qint64 fixedColumns = 0, qint64 fixedRows = 0) = 0;
    virtual void updateTable(const FormTableRecord &table) = 0;
    virtual void deleteTable(qint64 tableId) = 0;
    virtual void deleteTablesByNames(qint64 formId, const QStringList &tableNames) = 0;

    virtual QList<TableRowRecord> loadRows(qint64 tableId) = 0;
    virtual QList<TableColumnRecord> loadColumns(qint64 tableId) = 0;
    virtual QList<TableTitleCell> loadTitles(qint64 tableId) = 0;
    virtual void upsertRow(const TableRowRecord &row) = 0;
    virtual void upsertColumn(const TableColumnRecord &column) = 0;
    virtual void upsertTitle(const TableTitleCell &title) = 0;
    virtual void deleteTitle(qint64 tableId, qint64 rowIndex, qint64 colIndex) = 0;

    virtual FrsFormData exportForm(qint64 formId) = 0;
    // Writes the whole form in one transaction; tables the file lacks stay
    // and are named in the outcome.
    virtual FormImportOutcome importForm(const FrsFormData &form) = 0;
    virtual QString exportFormFileContent(qint64 formId) = 0;
    virtual QString buildCalculatedFormulasExportString(qint64 formId) = 0;
    virtual void importCalculatedFormulasFromLegacyText(qint64 formId, const QString &text) = 0;
    virtual QString computeFormStructureHash(qint64 formId) = 0;
    virtual FormFrsImportPlan planFrsImportFromFile(const QString &path, std::optional<int> year = std::nullopt,
                                                    const QString &yearDir = {}) = 0;
    virtual FormFrsImportResult applyFrsImport(const FormFrsImportPlan &plan, const QString &backupDir,
                                               bool wipeConfirmed, std::optional<int> year, const QString &yearDir) = 0;

    // The migration map to write beside an exported structure file, built
    // from the structural edit journal of this installation; none when there
    // is nothing to carry or the catalogue is not on local files.
    virtual std::optional<FormDataMigrationMap> buildMigrationMapForExport(qint64 formId, const QString &formName) = 0;
};
