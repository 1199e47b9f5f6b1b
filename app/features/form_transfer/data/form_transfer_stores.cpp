#include "features/form_transfer/data/form_transfer_stores.h"

#include "features/form_transfer/data/local_form_data_transfer_repository.h"
#include "features/form_transfer/data/local_form_wipe_excel_backup.h"
#include "features/form_transfer/data/remote_form_data_transfer_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"
#include "features/form_transfer/data/transfer_cell_tables.h"

void provideFormTransferStores(StoreBuilders &builders)
{
    // A structure import of the catalogue of forms backs the form's values up
    // as this feature's workbooks.
    installLocalFormWipeExcelBackup();
    const auto pair = builders.pair();
    const auto api = builders.api();
    // The cell tables of the same mode come from the feature owning the
    // cells; looked up when a store is built (a local one on the pair open
    // then, the connections both stores use), so the order the features
    // provide in is free.
    AppContext *context = &builders.context();
    builders.provide<FormDataTransferStore>(
        [pair, context] {
            auto cells = context->get<RepositoryBuilder<TransferCellTables>>()->build();
            return storeOver<FormDataTransferStore>(
                std::make_shared<YearSqliteDatabases>(pair->current()), [&cells](YearSqliteDatabases &year) {
                    return new LocalFormDataTransferRepository(*year.main, *year.userFormData, std::move(cells));
                });
        },
        [api, context] {
            auto cells = context->get<RepositoryBuilder<TransferCellTables>>()->build();
            return storeOver<FormDataTransferStore>(api, [&cells](OrvantaApiClient &c) {
                return new RemoteFormDataTransferRepository(c, std::move(cells));
            });
        });
}
