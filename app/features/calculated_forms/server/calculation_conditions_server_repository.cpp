/*
 * Picks the caller's two databases for a request and builds short-lived local stores over them, so
 * callers need not know which year or level is open.
 */
#include "features/calculated_forms/server/calculation_conditions_server_repository.h"

#include "core/utils/app_error.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "server/server_repository_factory.h"

namespace {

const YearSqliteDatabases &callerPair(const ApiRequest &request)
{
    const YearSqliteDatabases &pair = ServerRepositoryFactory::callerDatabases(request);
    // Both pointers are dereferenced by the callers of this function, so a missing database ends
    // here as a state error.
    if (!pair.main || !pair.userFormData)
        throw AppError::state(QStringLiteral("Год вызывающего не открыт"));
    return pair;
}

} // namespace

std::unique_ptr<LocalCalculationConditionsRepository> calculationConditionsRepositoryFor(const ApiRequest &request)
{
    const YearSqliteDatabases &pair = callerPair(request);
    LocalDatabase &main = *pair.main;
    LocalDatabase &userData = *pair.userFormData;
    // The repository and its lambda refer to the databases without owning them, so they must stay
    // open while it is used.
    return std::make_unique<LocalCalculationConditionsRepository>(
        main, userData,
        [&main, &userData](qint64 summaryReportId) { return summaryIncludedHospitalIds(main, userData, summaryReportId); });
}

bool callerYearHoldsTable(const ApiRequest &request, qint64 tableId)
{
    const YearSqliteDatabases &pair = callerPair(request);
    return LocalFormDataEntryRepository(*pair.main, *pair.userFormData).loadFormAndTableNames(tableId).has_value();
}
