/*
 * Registers two ways to build the summary reports store, one over the local databases of a year
 * and one over the API client.
 */
#include "features/summary_reports/data/summary_reports_stores.h"

#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/remote_summary_reports_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideSummaryReportsStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<SummaryReportsRepository>(
        [pair]() -> std::shared_ptr<SummaryReportsRepository> {
            // The pair is asked when a store is built, not at registration, so a store gets the
            // databases that are current at that moment.
            const YearSqliteDatabases year = pair->current();
            return std::make_shared<LocalSummaryReportsRepository>(year.main, year.userFormData);
        },
        [api] {
            return storeOver<SummaryReportsRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteSummaryReportsRepository(c); });
        });
}
