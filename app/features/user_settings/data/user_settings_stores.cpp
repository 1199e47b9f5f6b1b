/*
 * Registers two ways of building the preferences store, one over the main database and one over
 * the API client. The lambdas capture the pair, the root and the client by value, so they do not
 * depend on this function's locals.
 */
#include "features/user_settings/data/user_settings_stores.h"

#include "features/user_settings/data/local_user_settings_repository.h"
#include "features/user_settings/data/remote_user_settings_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideUserSettingsStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    const QString root = builders.applicationRoot();
    builders.provide<UserSettingsRepository>(
        [pair, root] {
            // The current pair is looked up when the lambda runs, not at registration, so a store
            // built after a change of pair gets the new main database.
            return storeOver<UserSettingsRepository>(
                pair->current().main, [root](LocalDatabase &db) { return new LocalUserSettingsRepository(db, root); });
        },
        [api] {
            return storeOver<UserSettingsRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteUserSettingsRepository(c); });
        });
}
