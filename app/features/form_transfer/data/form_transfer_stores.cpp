#include "features/form_transfer/data/form_transfer_stores.h"

#include "features/form_transfer/data/local_form_data_transfer_repository.h"
#include "features/form_transfer/data/local_form_wipe_excel_backup.h"
#include "features/form_transfer/data/remote_form_data_transfer_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideFormTransferStores(StoreBuilders &builders)
{
    // A structure import of the catalogue of forms backs the form's values up
    // as this feature's workbooks.
    installLocalFormWipeExcelBackup();
    const auto pair = builders.pair();
    const auto api = builders.api();
    builders.provide<FormDataTransferStore>(
        [pair] {
            return storeOver<FormDataTransferStore>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [](YearSqliteDatabases &year) {
                    return new LocalFormDataTransferRepository(*year.main, *year.userFormData);
                });
        },
        [api] {
            return storeOver<FormDataTransferStore>(
                api, [](OrvantaApiClient &c) { return new RemoteFormDataTransferRepository(c); });
        });
}
