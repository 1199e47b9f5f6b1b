/*
 * Registers a local and a remote builder for the form data store, and registers the same pair
 * again for the narrower cell values interface. The transfer cell tables wrap a store made by
 * those same builders.
 */
#include "features/form_data_entry/data/form_data_entry_stores.h"

#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"
#include "features/form_transfer/data/transfer_cell_tables.h"

void provideFormDataEntryStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    // The current databases are asked for when the builder runs, not at registration, so a store
    // built later gets the year that is current then.
    const auto local = [pair] {
        return storeOver<FormDataEntryRepository>(
            std::make_shared<YearSqliteDatabases>(pair->current()),
            [](YearSqliteDatabases &year) { return new LocalFormDataEntryRepository(*year.main, *year.userFormData); });
    };
    const auto remote = [api] {
        return storeOver<FormDataEntryRepository>(
            api, [](OrvantaApiClient &c) { return new RemoteFormDataEntryRepository(c); });
    };
    builders.provide<FormDataEntryRepository>(local, remote);
    // The cells as the print and transfer stores below take them.
    builders.provide<FormCellValuesStore>(local, remote);
    using Cells = TransferCellTablesOf<FormDataEntryRepository>;
    // Captures the builders themselves by value, since the lambdas outlive this call's locals.
    builders.provide<TransferCellTables>([local] { return std::make_shared<Cells>(local()); },
                                         [remote] { return std::make_shared<Cells>(remote()); });
}
