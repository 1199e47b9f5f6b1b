/*
 * Registers two ways to build the UsersRepository store: one over the main database of the current
 * year pair, one over the API client.
 */
#include "features/users/data/users_stores.h"

#include "features/users/data/local_users_repository.h"
#include "features/users/data/remote_users_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideUsersStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<UsersRepository>(
        [pair]() -> std::shared_ptr<UsersRepository> {
            // current() is read on each build, not at registration, so a store built later takes
            // the pair held then.
            return std::make_shared<LocalUsersRepository>(pair->current().main);
        },
        [api] {
            return storeOver<UsersRepository>(api, [](OrvantaApiClient &c) { return new RemoteUsersRepository(c); });
        });
}
