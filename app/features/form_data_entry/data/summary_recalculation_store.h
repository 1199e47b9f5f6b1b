#pragma once

#include "features/form_data_entry/data/cell_value_map.h"
#include "features/form_data_entry/data/form_data_catalog_records.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// Recalculation of calculated forms (the summing of summary reports and the
// per-organisation breakdown belong to the summary reports store).
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
class SummaryRecalculationStore {
public:
    virtual ~SummaryRecalculationStore() = default;

    // Each recalculation computes first and then writes all its tables in one
    // transaction; a failure leaves the stored values as they were.
    // onProgress receives the cell texts («строка3 графа5»); never called
    // remotely.
    virtual void recalculateCalculatedForm(qint64 formId, bool roundResults, qint64 summaryReportId, int year,
                                           const std::function<void(const QString &)> &onProgress = {}) = 0;
    virtual CellValueMap recalculateCalculatedTable(bool roundResults, qint64 summaryReportId, qint64 tableId,
                                                    int year) = 0;
};
