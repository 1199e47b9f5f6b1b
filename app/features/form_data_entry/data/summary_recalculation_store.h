#pragma once

#include "shared/data/cell_value_map.h"
#include "features/form_data_entry/data/form_table_summary_breakdown.h"
#include "features/form_data_entry/data/form_data_catalog_records.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// Recalculation of summary reports and calculated forms, and the
// per-organisation breakdown of a summary cell.
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
class SummaryRecalculationStore {
public:
    virtual ~SummaryRecalculationStore() = default;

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
    // The leaves under the report's nodes, in tree order (remotely: those the caller may see).
    virtual QList<SummaryIncludedHospital> loadSummaryIncludedHospitals(qint64 summaryReportId) = 0;
    // None when the table does not exist or the cell lies outside its data
    // area (0-based data column and row).
    virtual std::optional<FormTableSummaryBreakdownTable>
    loadSummaryLpuBreakdown(qint64 dataColumn, qint64 dataRow, FormTableSummaryBreakdownKind kind,
                            qint64 summaryReportId, qint64 tableId, int year) = 0;
};
