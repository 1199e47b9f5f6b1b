#pragma once

// What the contract suites of the calculation-conditions store share: the
// stores of form data entry's suites (the same fixture year, locally and
// through a real server), with this store beside the form data store.

#include "../form_data_entry/form_data_entry_contract.h"

#include "features/calculated_forms/data/calculation_conditions_repository.h"

// section() is the store under test; store() the form data store, for what a
// case sets up or checks through it.
class CalculationConditionsContractTest : public StoreContractTest<FormDataEntryContract> {
protected:
    CalculationConditionsRepository &section() { return stores->conditions(); }
    FormDataEntryRepository &store() { return stores->store(); }
    FixtureYear &year() { return stores->year(); }
    const FixtureYear::Ids &ids() { return stores->year().ids(); }

    static constexpr int kYear = 2025;
};
