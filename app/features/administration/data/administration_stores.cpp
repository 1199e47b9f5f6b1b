/*
 * Registers two ways to build the administration repository: one over a local database, one over
 * the API client.
 */
#include "features/administration/data/administration_stores.h"

#include "features/administration/data/local_administration_repository.h"
#include "features/administration/data/remote_administration_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideAdministrationStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<AdministrationRepository>(
        [pair]() -> std::shared_ptr<AdministrationRepository> {
            // The lambda keeps the pair holder, not a database, so current() is read when a store
            // is built, not at registration.
            return std::make_shared<LocalAdministrationRepository>(pair->current().main);
        },
        [api] {
            return storeOver<AdministrationRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteAdministrationRepository(c); });
        });
}
