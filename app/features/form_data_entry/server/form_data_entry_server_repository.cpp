/*
 * Resolves the caller's database pair and refuses with a state error when either half is null,
 * because both are dereferenced to build the repository it returns.
 */
#include "features/form_data_entry/server/form_data_entry_server_repository.h"

#include "core/utils/app_error.h"
#include "server/server_repository_factory.h"

std::unique_ptr<LocalFormDataEntryRepository> formDataEntryRepositoryFor(const ApiRequest &request)
{
    const YearSqliteDatabases &pair = ServerRepositoryFactory::callerDatabases(request);
    if (!pair.main || !pair.userFormData)
        throw AppError::state(QStringLiteral("Год вызывающего не открыт"));
    return std::make_unique<LocalFormDataEntryRepository>(*pair.main, *pair.userFormData);
}
