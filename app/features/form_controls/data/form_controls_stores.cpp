/*
 * Registers the feature's two stores, each with one builder over the year's main database and one
 * for work through the server. Control rules can be served both ways, while the comment look-up
 * exists only over the local database and its server-side builder throws. The function only hands
 * over the builders, which make the stores when called.
 */
#include "features/form_controls/data/form_controls_stores.h"

#include "core/utils/app_error.h"
#include "features/form_controls/data/local_control_comment_lookup.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/data/remote_form_controls_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideFormControlsStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<FormControlsRepository>(
        [pair] {
            // The pair is asked for its current main database when the store is built, not at
            // registration, so a change of year in between is followed.
            return storeOver<FormControlsRepository>(
                pair->current().main, [](LocalDatabase &db) { return new LocalFormControlsRepository(db); });
        },
        [api] {
            return storeOver<FormControlsRepository>(
                api, [](OrvantaApiClient &c) { return new RemoteFormControlsRepository(c); });
        });
    // Comments are generated from the year's main database; working through
    // the server there is none on this machine, and generation says so.
    builders.provide<ControlCommentLookup>(
        [pair] {
            return storeOver<ControlCommentLookup>(
                pair->current().main, [](LocalDatabase &db) { return new LocalControlCommentLookup(db); });
        },
        []() -> std::shared_ptr<ControlCommentLookup> {
            throw AppError::state(
                QStringLiteral("Комментарии генерируются только по базе данных года на этом компьютере"));
        });
}
