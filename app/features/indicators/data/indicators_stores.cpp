/*
 * Registers a local and a remote factory for both the indicators repository and the report cell
 * data support. The local factories work on the current year's databases, while the remote ones
 * wrap the shared API client through storeOver.
 */
#include "features/indicators/data/indicators_stores.h"

#include "features/indicators/data/local_indicators_repository.h"
#include "features/indicators/data/local_report_cell_data_support.h"
#include "features/indicators/data/remote_indicators_repository.h"
#include "features/indicators/data/remote_report_cell_data_support.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideIndicatorsStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<IndicatorsRepository>(
        [pair]() -> std::shared_ptr<IndicatorsRepository> {
            // The pair is asked for its current databases inside the factory, so a later run sees
            // the databases that are current then.
            return std::make_shared<LocalIndicatorsRepository>(pair->current().main);
        },
        [api] {
            return storeOver<IndicatorsRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteIndicatorsRepository(c); });
        });
    builders.provide<ReportCellDataSupport>(
        [pair] {
            // The support takes references into two databases, so the copied set travels with it
            // through storeOver.
            return storeOver<ReportCellDataSupport>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [](YearSqliteDatabases &year) {
                    return new LocalReportCellDataSupport(*year.main, *year.userFormData);
                });
        },
        [api] {
            return storeOver<ReportCellDataSupport>(
                api, [](OrvantaApiClient &c) { return new RemoteReportCellDataSupport(c); });
        });
}
