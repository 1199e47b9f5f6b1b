/*
 * Registers the two ways to build the report forms store: a local one over a year's main database
 * and the application root, and a remote one over the API client.
 */
#include "features/report_forms/data/report_forms_stores.h"

#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/data/remote_report_forms_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideReportFormsStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    const QString root = builders.applicationRoot();
    builders.provide<ReportFormsRepository>(
        [pair, root]() -> std::shared_ptr<ReportFormsRepository> {
            // The pair is asked for its current year when this builder runs, not at registration.
            return std::make_shared<LocalReportFormsRepository>(pair->current().main, root);
        },
        [api] {
            return storeOver<ReportFormsRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteReportFormsRepository(c); });
        });
}
