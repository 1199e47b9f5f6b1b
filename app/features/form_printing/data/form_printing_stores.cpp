#include "features/form_printing/data/form_printing_stores.h"

#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_printing/data/remote_form_data_print_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideFormPrintingStores(StoreBuilders &builders)
{
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<FormDataPrintStore>(
        [pair] {
            return storeOver<FormDataPrintStore>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [](YearSqliteDatabases &year) {
                    return new LocalFormDataPrintRepository(*year.main, *year.userFormData);
                });
        },
        [api] {
            return storeOver<FormDataPrintStore>(
                api, [](OrvantaApiClient &c) { return new RemoteFormDataPrintRepository(c); });
        });
}
