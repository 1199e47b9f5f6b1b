#pragma once

#include "features/form_printing/data/fill_presence_table_meta.h"
#include "features/form_printing/data/form_print_cell_records.h"
#include "shared/domain/table_title_cell.h"

#include <QList>

// What printing, the Excel export and the fill-presence report read of the
// stored year: cell records in print order, the tables of a form, a table's
// title cells, the fill-presence catalogue and the filled cells per
// organisation. Synchronous, throws AppError.
//
// Two implementations: the local one on the year's main.db and the active
// report level's user-data database, and the remote one over the server's
// routes (the year arguments of remote calls are not sent: the server works
// on the caller's working year).
class FormDataPrintStore {
public:
    virtual ~FormDataPrintStore() = default;

    // By row, then column.
    virtual QList<FormPrintCellRecord> loadOrderedCellRecords(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual QList<FormPrintCellRecord> loadOrderedSummaryCellRecords(qint64 summaryReportId, qint64 tableId,
                                                                     int year) = 0;
    virtual QList<FormPrintTableMeta> loadFormTablesForPrint(qint64 formId) = 0;
    virtual QList<TableTitleCell> loadTableTitlesForExcelExport(qint64 tableId) = 0;
    virtual QList<FillPresenceTableMeta> loadFillPresenceCatalog() = 0;
    virtual FilledCellCountsByHospital loadFilledCellCountsByHospital(int year) = 0;
};
