#pragma once

// The transfer store's two forms for its contract suite and the transfer
// tests: the local one on the standard fixture year, and the remote one
// through a real server whose working year is that same fixture year. The
// form data store beside it sets up and reads back the figures of a case.

#include "../form_data_entry/form_data_entry_test_stores.h"

#include "features/form_transfer/data/form_data_transfer_store.h"
#include "features/form_transfer/data/local_form_data_transfer_repository.h"
#include "features/form_transfer/data/remote_form_data_transfer_repository.h"
#include "shared/data/form_data_file_codec.h"
#include "support/store_contract.h"
#include "transfer_test_cells.h"

#include <gtest/gtest.h>

#include <memory>

class FormDataTransferTestStores {
public:
    explicit FormDataTransferTestStores(StoreKind kind) : _entry(kind)
    {
        if (OrvantaApiClient *client = _entry.client())
            _transfer = std::make_unique<RemoteFormDataTransferRepository>(*client, remoteTransferCells(*client));
        else
            _transfer = std::make_unique<LocalFormDataTransferRepository>(
                year().main(), year().userData(), localTransferCells(year().main(), year().userData()));
    }

    FormDataTransferStore &transfer() { return *_transfer; }
    FormDataEntryTestStores &entry() { return _entry; }
    FormDataEntryRepository &store() { return _entry.store(); }
    FixtureYear &year() { return _entry.year(); }
    bool hasRoute(const std::string &path) { return _entry.hasRoute(path); }

private:
    FormDataEntryTestStores _entry;
    std::unique_ptr<FormDataTransferStore> _transfer;
};

struct FormDataTransferContract {
    using Stores = FormDataTransferTestStores;

    struct Behaviour {
        // The imports of a form and of an organisation are one transaction
        // locally, so a failure part way stores nothing (that is tested on
        // the local store alone); remotely they are a sequence of requests.
        bool importsAreOneTransaction;
    };

    static inline const DeliberateDifferences<Behaviour> differences{
        .local = {.importsAreOneTransaction = true},
        .remote = {.importsAreOneTransaction = false},
    };
};

// section() is the transfer store under test; store() the form data store,
// for what a case sets up or checks.
class FormDataTransferContractTest : public StoreContractTest<FormDataTransferContract> {
protected:
    FormDataTransferStore &section() { return stores->transfer(); }
    FormDataEntryRepository &store() { return stores->store(); }
    FixtureYear &year() { return stores->year(); }
    const FixtureYear::Ids &ids() { return stores->year().ids(); }

    static constexpr int kYear = 2025;
};
