/*
 * Registers two ways to build the institution types store: one over the main database of the
 * current year pair, the other over the API client.
 */
#include "features/medical_types/data/medical_types_stores.h"

#include "features/medical_types/data/local_medical_types_repository.h"
#include "features/medical_types/data/remote_medical_types_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideMedicalTypesStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<MedicalTypesRepository>(
        [pair]() -> std::shared_ptr<MedicalTypesRepository> {
            // The current pair is looked up when a store is built, not at registration, so a later
            // year change is seen by stores built afterwards.
            return std::make_shared<LocalMedicalTypesRepository>(pair->current().main);
        },
        [api] {
            return storeOver<MedicalTypesRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteMedicalTypesRepository(c); });
        });
}
