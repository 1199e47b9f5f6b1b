#pragma once

// The print store's two forms for its contract suite and the print tests:
// the local one on the standard fixture year, and the remote one through a
// real server whose working year is that same fixture year. The form data
// store beside it sets up the figures a case reads.

#include "../form_data_entry/form_data_entry_test_stores.h"
#include "features/form_data_entry/data/remote_form_data_entry_repository.h"

#include "features/form_printing/data/form_data_print_store.h"
#include "features/form_printing/data/local_form_data_print_repository.h"
#include "features/form_printing/data/remote_form_data_print_repository.h"
#include "support/store_contract.h"

#include <gtest/gtest.h>

#include <memory>

class FormDataPrintTestStores {
public:
    explicit FormDataPrintTestStores(StoreKind kind) : _entry(kind)
    {
        if (kind == StoreKind::local) {
            _print = std::make_unique<LocalFormDataPrintRepository>(year().main(), year().userData());
            return;
        }
        _client = std::make_unique<OrvantaApiClient>(
            QStringLiteral("http://127.0.0.1:%1").arg(_entry.server()->port()), QString());
        _client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
        _print = std::make_unique<RemoteFormDataPrintRepository>(
            *_client, std::make_shared<RemoteFormDataEntryRepository>(*_client));
    }
    ~FormDataPrintTestStores()
    {
        _print.reset();
        _client.reset();
    }

    FormDataPrintStore &print() { return *_print; }
    FormDataEntryTestStores &entry() { return _entry; }
    FormDataEntryRepository &store() { return _entry.store(); }
    FixtureYear &year() { return _entry.year(); }
    bool hasRoute(const std::string &path) { return _entry.hasRoute(path); }

private:
    FormDataEntryTestStores _entry;
    std::unique_ptr<OrvantaApiClient> _client;
    std::unique_ptr<FormDataPrintStore> _print;
};

struct FormDataPrintContract {
    using Stores = FormDataPrintTestStores;
    using Behaviour = NoDeliberateDifferences;
    static inline const DeliberateDifferences<Behaviour> differences{};
};

// section() is the print store under test; store() the form data store, for
// what a case sets up.
class FormDataPrintContractTest : public StoreContractTest<FormDataPrintContract> {
protected:
    FormDataPrintStore &section() { return stores->print(); }
    FormDataEntryRepository &store() { return stores->store(); }
    FixtureYear &year() { return stores->year(); }
    const FixtureYear::Ids &ids() { return stores->year().ids(); }

    static constexpr int kYear = 2025;
};
