#pragma once

#include "features/calculated_forms/data/calculated_forms_records.h"

#include <QList>

// What the calculated forms screen lists: the calculated forms, the summary
// reports flagged for them and the tables of one form. Synchronous, throws
// AppError; run it off the UI thread.
class CalculatedFormsRepository {
public:
    virtual ~CalculatedFormsRepository() = default;

    // By sort, then id.
    virtual QList<CalculatedFormsFormRow> loadCalculatedForms() = 0;
    // By sort, then id (remotely: the server's order, which is the same).
    virtual QList<CalculatedFormsSummaryRow> loadSummaryReportsForCalculatedForms() = 0;
    // Locally by name without regard to A-Z case, then id; remotely in the
    // server's order.
    virtual QList<CalculatedFormsTableRow> loadTablesForForm(qint64 formId) = 0;
};
