#pragma once

#include "features/form_data_entry/data/fill_presence_table_meta.h"
#include "features/form_data_entry/data/form_print_records.h"
#include "features/form_data_entry/data/form_data_catalog_records.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What printing, the Excel export, the fill-presence report and the formula
// evaluators read.
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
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
    virtual std::optional<TableFormulaBundle> loadTableFormulaBundle(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual std::optional<TableFormulaBundle> loadSummaryTableFormulaBundle(qint64 summaryReportId, qint64 tableId,
                                                                            int year) = 0;
    virtual std::optional<TableFormulaBundleEntry> loadTableFormulaBundleEntry(qint64 hospitalId, qint64 tableId,
                                                                               int year) = 0;
    virtual std::optional<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntry(qint64 summaryReportId,
                                                                                      qint64 tableId, int year) = 0;
    // The entries of many tables in one read: each table once, in the order
    // of its first mention; a table the single read answers with none is
    // left out. The whole-form checks read this way, so that a check through
    // the server costs a few requests, not three per table.
    virtual QList<TableFormulaBundleEntry> loadTableFormulaBundleEntries(qint64 hospitalId,
                                                                         const QList<qint64> &tableIds, int year) = 0;
    virtual QList<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntries(qint64 summaryReportId,
                                                                                const QList<qint64> &tableIds,
                                                                                int year) = 0;
};
