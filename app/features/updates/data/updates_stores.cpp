#include "features/updates/data/updates_stores.h"

#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/remote_year_pack_exchange.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideUpdatesStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<YearPackMetaStore>(
        [pair] {
            return storeOver<YearPackMetaStore>(
                pair->current().main, [](LocalDatabase &db) { return new LocalYearPackMetaStore(db); });
        },
        [api] {
            return storeOver<YearPackMetaStore>(
                api, [](OrvantaApiClient &c) { return new RemoteYearPackMetaStore(c); });
        });
}
