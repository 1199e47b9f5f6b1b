#pragma once

#include "core/database/local_database.h"
#include "features/summary_reports/data/summary_reports_repository.h"

#include <memory>

// The summary reports on a year pair: headers in the main database, figures
// in the user-data database of the active report level (both borrowed).
class LocalSummaryReportsRepository : public SummaryReportsRepository {
public:
    LocalSummaryReportsRepository(std::shared_ptr<LocalDatabase> main, std::shared_ptr<LocalDatabase> userData)
        : _main(std::move(main)), _userData(std::move(userData))
    {
    }

    QList<SummaryReport> loadAll(bool forUserAdmin = false) const override;

    // A summary_reports row as a record: a missing composition reads as
    // empty, a missing recalculation mark as set.
    static SummaryReport fromRow(const SqlRow &row);

private:
    std::shared_ptr<LocalDatabase> _main;
    std::shared_ptr<LocalDatabase> _userData;
};
