#pragma once

#include "features/summary_reports/data/summary_report.h"

#include <QList>

// The summary reports of a year (table summary_reports of the main
// database). Locally over the borrowed year pair, remotely over the server's
// "/summary-reports" routes. Every call is synchronous and throws AppError;
// run it off the UI thread.
class SummaryReportsRepository {
public:
    virtual ~SummaryReportsRepository() = default;

    // Every summary report by sort, then id. forUserAdmin asks the server
    // for all of them (the users screen assigns them); locally it changes
    // nothing.
    virtual QList<SummaryReport> loadAll(bool forUserAdmin = false) const = 0;
};
