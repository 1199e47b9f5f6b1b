#pragma once

// JSON shapes of the report forms and the structure of their tables as they cross the wire,
// read by the remote store and written by the server's routes (reading rules:
// shared/data/json_support.h).

#include "features/report_forms/data/form_data_migration_map.h"
#include "features/report_forms/data/form_record.h"
#include "features/report_forms/data/form_table_record.h"
#include "features/report_forms/data/table_column_record.h"
#include "features/report_forms/data/table_row_record.h"
#include "shared/domain/table_title_cell.h"
#include "shared/data/json_holder.h"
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

// Route paths, request bodies and answers of the "/report-forms" group as
// the remote store sends and reads them.
namespace report_forms_wire {

QString formsPath();
QString formPath(qint64 formId);
QString orderPath();
QString tablesPath(qint64 formId);
QString tablePath(qint64 tableId);
QString structurePath(qint64 tableId);
QString rowsPath(qint64 tableId);
QString columnsPath(qint64 tableId);
QString titlesPath(qint64 tableId);
QString exportFrsPath(qint64 formId);
QString exportCalculatedFormulasPath(qint64 formId);
QString importCalculatedFormulasPath(qint64 formId);
QString contentHashPath(qint64 formId);
QString importFrsPlanPath();
QString importFrsApplyPath();

Json insertFormBody(bool calculated, const QString &formName, const QString &title);
Json orderBody(const QList<qint64> &orderedIds);
Json insertTableBody(bool floatType, qint64 scan, const QString &tableName, const QString &title, qint64 fixedColumns,
                     qint64 fixedRows);
// {"content": …}: calculated formulas in, a file's text out.
Json contentBody(const QString &content);
Json importFrsPlanBody(const QString &content, const QList<FormDataMigrationMap> &maps);
Json importFrsApplyBody(const QString &content, const std::optional<FormDataMigrationMap> &map, bool wipeConfirmed);

// The "id" of a created record; anything but an integer fails.
qint64 idFromAnswer(const Json &answer);
// The lists of an answer; a missing list reads as empty, an entry that is
// no object is passed over.
QList<FormRecord> formsFromAnswer(const Json &answer);
QList<FormTableRecord> tablesFromAnswer(const Json &answer);
QList<TableRowRecord> rowsFromStructure(const Json &structure);
QList<TableColumnRecord> columnsFromStructure(const Json &structure);
QList<TableTitleCell> titlesFromStructure(const Json &structure);
// "content" as text, empty when missing or of another type.
QString contentFromAnswer(const Json &answer);
// "contentHash" trimmed (a number in its JSON form), empty when missing.
QString contentHashFromAnswer(const Json &answer);
// The server's own text of a refusal ({"error": "…"}), none without one.
std::optional<QString> refusalText(const Json &errorBody);

// What the server's routes read of a request body and write in their
// answers: the other side of the bodies and answers above. A key of the
// wrong type fails with the invalid-argument error naming the key.

struct InsertFormRequest {
    QString formName; // trimmed
    QString title;    // trimmed
    bool calculated = false;
};
InsertFormRequest insertFormFromBody(const Json &body);
// "orderedIds": a list of numbers (a fraction cut toward zero); missing or
// of another kind fails.
QList<qint64> orderedIdsFromBody(const Json &body);
// The stored form with the keys the body names; the id stays.
FormRecord mergedFormFromBody(FormRecord stored, const Json &body);

struct InsertTableRequest {
    QString tableName; // trimmed
    QString title;     // trimmed
    qint64 fixedColumns = 0;
    qint64 fixedRows = 0;
    bool floatType = false;
    qint64 scan = 0;
};
InsertTableRequest insertTableFromBody(const Json &body);
// The form a table change names ("formId"), none when missing.
std::optional<qint64> formIdOfTableBody(const Json &body);
// The stored table with the keys the body names; id and form stay.
FormTableRecord mergedTableFromBody(FormTableRecord stored, const Json &body);

// A row or column written by its index ("rowIndex" or "colIndex", an
// integer, required): what the body leaves out keeps the stored line's
// value, or the default for a new one.
TableRowRecord rowFromBody(const Json &body, const QList<TableRowRecord> &stored, qint64 tableId);
TableColumnRecord columnFromBody(const Json &body, const QList<TableColumnRecord> &stored, qint64 tableId);
// A title cell: "rowIndex" and "colIndex" are required integers, the rest
// default as a new cell does.
TableTitleCell titleFromBody(const Json &body, qint64 tableId);

// "content" as text (missing: empty; another type fails).
QString contentFromBody(const Json &body);
struct FrsImportRequest {
    QString content;
    // Migration maps offered, the single "map" of an apply first.
    QList<FormDataMigrationMap> maps;
    bool wipeConfirmed = false;
};
FrsImportRequest importFrsPlanFromBody(const Json &body);
FrsImportRequest importFrsApplyFromBody(const Json &body);

Json okAnswer();
Json formsAnswer(const QList<FormRecord> &forms);
Json tablesAnswer(const QList<FormTableRecord> &tables);
Json structureAnswer(const QList<TableRowRecord> &rows, const QList<TableColumnRecord> &columns,
                     const QList<TableTitleCell> &titles);
Json contentHashAnswer(const QString &hash);

} // namespace report_forms_wire

// The answers and bodies above in holders, under the same names, for the
// routes and the remote store, which build no JSON themselves.
namespace report_forms_wire::held {
JsonHolder formRecordToJson(const FormRecord &record);
JsonHolder formTableRecordToJson(const FormTableRecord &record);
JsonHolder tableRowRecordToJson(const TableRowRecord &record);
JsonHolder tableColumnRecordToJson(const TableColumnRecord &record);
JsonHolder tableTitleRecordToJson(const TableTitleCell &record);
JsonHolder insertFormBody(bool calculated, const QString &formName, const QString &title);
JsonHolder orderBody(const QList<qint64> &orderedIds);
JsonHolder insertTableBody(bool floatType, qint64 scan, const QString &tableName, const QString &title, qint64 fixedColumns, qint64 fixedRows);
JsonHolder contentBody(const QString &content);
JsonHolder importFrsPlanBody(const QString &content, const QList<FormDataMigrationMap> &maps);
JsonHolder importFrsApplyBody(const QString &content, const std::optional<FormDataMigrationMap> &map, bool wipeConfirmed);
JsonHolder okAnswer();
JsonHolder formsAnswer(const QList<FormRecord> &forms);
JsonHolder tablesAnswer(const QList<FormTableRecord> &tables);
JsonHolder structureAnswer(const QList<TableRowRecord> &rows, const QList<TableColumnRecord> &columns, const QList<TableTitleCell> &titles);
JsonHolder contentHashAnswer(const QString &hash);
} // namespace report_forms_wire::held
