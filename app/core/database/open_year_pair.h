#pragma once

#include "core/async/serial_executor.h"
#include "core/database/year_sqlite_databases.h"

#include <QString>
#include <functional>
#include <memory>

// An open year pair of the desktop program with the one serial worker that
// every store of the pair runs on. Letting it go closes the pair on that
// worker, after everything already queued, and never on the calling thread:
// a UI thread that drops it neither runs SQL nor waits.
class OpenYearPair {
public:
    // Receives the text of a failed close (the pair is gone either way).
    using CloseFailureSink = std::function<void(const QString &)>;

    OpenYearPair(YearSqliteDatabases databases, CloseFailureSink onCloseFailure = {});
    ~OpenYearPair();
    OpenYearPair(const OpenYearPair &) = delete;
    OpenYearPair &operator=(const OpenYearPair &) = delete;

    const YearSqliteDatabases &databases() const { return _databases; }
    const std::shared_ptr<SerialExecutor> &executor() const { return _executor; }

private:
    YearSqliteDatabases _databases;
    std::shared_ptr<SerialExecutor> _executor;
    CloseFailureSink _onCloseFailure;
};
