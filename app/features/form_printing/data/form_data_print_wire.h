#pragma once

// JSON shapes of what the print store reads over the wire: the fill-presence
// catalogue and counts its routes answer, and the tables and title cells of
// the report-forms routes it reads (reading rules: shared/data/json_support.h),
// and the paths of the routes.

#include "features/form_printing/data/fill_presence_table_meta.h"
#include "features/form_printing/data/form_print_cell_records.h"
#include "shared/data/json_support.h"
#include "shared/domain/table_title_cell.h"

#include <QList>
#include <QString>
#include <string>

FillPresenceTableMeta fillPresenceTableMetaFromJson(const Json &json);
Json fillPresenceTableMetaToJson(const FillPresenceTableMeta &meta);

FilledCellCountsByHospital filledCellCountsByHospitalFromJson(const Json &json);
Json filledCellCountsByHospitalToJson(const FilledCellCountsByHospital &counts);

// A table of "/report-forms/<id>/tables".
FormPrintTableMeta formPrintTableMetaFromJson(const Json &json);
// A title of "/report-forms/tables/<id>/structure".
TableTitleCell formTableTitleForExcelFromJson(const Json &json);

// The answers, {"catalog": [...]} and {"filledByHospital": {...}}, as the
// compact text the routes send.
std::string fillPresenceCatalogAnswer(const QList<FillPresenceTableMeta> &catalog);
QList<FillPresenceTableMeta> fillPresenceCatalogFromAnswer(const Json &answer);
std::string filledCellCountsAnswer(const FilledCellCountsByHospital &counts);
FilledCellCountsByHospital filledCellCountsFromAnswer(const Json &answer);
// The "tables" of a form's tables answer and the "titles" of a table's
// structure answer; elements that are not objects are skipped.
QList<FormPrintTableMeta> formPrintTablesFromAnswer(const Json &answer);
QList<TableTitleCell> tableTitlesForExcelFromAnswer(const Json &answer);

// The route paths (under the API base).
namespace form_data_print_paths {
QString fillPresenceCatalog();
QString fillPresenceFilledCounts();
// Routes of other groups the remote store reads.
QString reportFormTables(qint64 formId);
QString reportFormTableStructure(qint64 tableId);
} // namespace form_data_print_paths
