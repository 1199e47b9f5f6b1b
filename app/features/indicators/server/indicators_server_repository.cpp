#include "features/indicators/server/indicators_server_repository.h"

#include "core/utils/app_error.h"
#include "server/server_repository_factory.h"

std::unique_ptr<LocalIndicatorsRepository> indicatorsRepositoryFor(const ApiRequest &request)
{
    const YearSqliteDatabases &pair = ServerRepositoryFactory::callerDatabases(request);
    if (!pair.main)
        throw AppError::state(QStringLiteral("Год вызывающего не открыт"));
    return std::make_unique<LocalIndicatorsRepository>(pair.main);
}

std::unique_ptr<LocalReportCellDataSupport> reportCellDataSupportFor(const ApiRequest &request)
{
    const YearSqliteDatabases &pair = ServerRepositoryFactory::callerDatabases(request);
    if (!pair.main || !pair.userFormData)
        throw AppError::state(QStringLiteral("Год вызывающего не открыт"));
    return std::make_unique<LocalReportCellDataSupport>(*pair.main, *pair.userFormData);
}
