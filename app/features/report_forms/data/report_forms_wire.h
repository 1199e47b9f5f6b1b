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

} // namespace report_forms_wire
