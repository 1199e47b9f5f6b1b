/*
 * Registers the stores for calculated forms and for calculation conditions, each with a local
 * factory over the year's databases and a remote one over the API client. The local factories ask
 * the pair for its current databases when they run, not at registration, so a store built later
 * gets the databases current at that moment.
 */
#include "features/calculated_forms/data/calculated_forms_stores.h"

#include "features/calculated_forms/data/local_calculated_forms_repository.h"
#include "features/calculated_forms/data/local_calculated_table_breakdown.h"
#include "features/calculated_forms/data/local_calculation_conditions_repository.h"
#include "features/calculated_forms/data/remote_calculated_forms_repository.h"
#include "features/calculated_forms/data/remote_calculation_conditions_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideCalculatedFormsStores(StoreBuilders &builders)
{
    // A local summary store breaks calculated tables down through it.
    registerCalculatedTableBreakdown();
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<CalculatedFormsRepository>(
        [pair]() -> std::shared_ptr<CalculatedFormsRepository> {
            // The form lists need the main database alone, unlike the conditions below.
            return std::make_shared<LocalCalculatedFormsRepository>(pair->current().main);
        },
        [api] {
            return storeOver<CalculatedFormsRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteCalculatedFormsRepository(c); });
        });
    builders.provide<CalculationConditionsRepository>(
        [pair] {
            return storeOver<CalculationConditionsRepository>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [](YearSqliteDatabases &year) {
                    // The repository and its callback get plain references into these databases,
                    // so the YearSqliteDatabases object made above must outlive the repository.
                    LocalDatabase &main = *year.main;
                    LocalDatabase &userData = *year.userFormData;
                    // Capturing by reference is sound after this function returns, because main
                    // and userData are themselves references: the captures name the databases, not
                    // locals. The hospitals are looked up at each call, for the id given.
                    return new LocalCalculationConditionsRepository(main, userData, [&main, &userData](qint64 id) {
                        return summaryIncludedHospitalIds(main, userData, id);
                    });
                });
        },
        [api] {
            return storeOver<CalculationConditionsRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteCalculationConditionsRepository(c); });
        });
}
