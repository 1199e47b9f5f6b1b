/*
 * Ties a pair of databases to an executor of its own and, on destruction, queues the close there
 * before handing the executor over for release.
 */
#include "core/database/open_year_pair.h"

#include "core/utils/app_error.h"

OpenYearPair::OpenYearPair(YearSqliteDatabases databases, CloseFailureSink onCloseFailure)
    : _databases(std::move(databases)), _executor(std::make_shared<SerialExecutor>()),
      _onCloseFailure(std::move(onCloseFailure))
{
}

OpenYearPair::~OpenYearPair()
{
    // The task captures its own copies because the members may be gone when it runs. A standard
    // exception from the close is caught inside it, so it goes to the sink, if one is set.
    _executor->submit([databases = _databases, onFailure = _onCloseFailure]() mutable {
        try {
            databases.closeBoth();
        } catch (const std::exception &e) {
            if (onFailure)
                onFailure(exceptionText(e));
        }
    });
    SerialExecutor::release(std::move(_executor));
}
