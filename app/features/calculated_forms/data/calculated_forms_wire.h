#pragma once

// The three lists as the remote store reads them from the report forms and
// summary reports routes (reading rules: shared/data/json_support.h).

#include "features/calculated_forms/data/calculated_forms_records.h"
#include "shared/data/json_support.h"

#include <QList>

namespace calculated_forms_wire {

QString formsPath();                  // "/report-forms"
QString tablesPath(qint64 formId);    // "/report-forms/<id>/tables"
QString summaryReportsPath();         // "/summary-reports"

// "forms": object entries whose "calculated" is true (absent: false; any
// other kind fails), by sort, then id.
QList<CalculatedFormsFormRow> calculatedFormsFromAnswer(const Json &answer);
// "reports" and "tables": object entries in the server's order.
QList<CalculatedFormsSummaryRow> summaryReportsFromAnswer(const Json &answer);
QList<CalculatedFormsTableRow> tablesFromAnswer(const Json &answer);

} // namespace calculated_forms_wire
