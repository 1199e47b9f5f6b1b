#include "features/form_printing/data/form_printing_stores.h"

#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_printing/data/remote_form_data_print_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"
#include "shared/data/form_cell_values_store.h"

void provideFormPrintingStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    // The figures over the server come from the cell values store of the
    // same mode, which the feature owning the cells provides; it is looked up
    // when a store is built, so the order the features provide in is free.
    AppContext *context = &builders.context();
    builders.provide<FormDataPrintStore>(
        [pair] {
            return storeOver<FormDataPrintStore>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [](YearSqliteDatabases &year) {
                    return new LocalFormDataPrintRepository(*year.main, *year.userFormData);
                });
        },
        [api, context] {
            auto cells = context->get<RepositoryBuilder<FormCellValuesStore>>()->build();
            return storeOver<FormDataPrintStore>(
                api, [&cells](OrvantaApiClient &c) { return new RemoteFormDataPrintRepository(c, std::move(cells)); });
        });
}
