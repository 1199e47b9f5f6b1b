#pragma once

#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"
#include "features/form_transfer/data/transfer_cell_tables.h"

#include <memory>

// The cell tables the transfer stores take, over a form data store on the
// same connections or the same client, as the program's stores hand them in.
inline std::shared_ptr<TransferCellTables> localTransferCells(LocalDatabase &main, LocalDatabase &userData)
{
    return std::make_shared<TransferCellTablesOf<LocalFormDataEntryRepository>>(
        std::make_shared<LocalFormDataEntryRepository>(main, userData));
}

inline std::shared_ptr<TransferCellTables> remoteTransferCells(OrvantaApiClient &client)
{
    return std::make_shared<TransferCellTablesOf<RemoteFormDataEntryRepository>>(
        std::make_shared<RemoteFormDataEntryRepository>(client));
}
