#pragma once

// What the contract suites of the form data store's sections share: the
// stores (form_data_entry_test_stores.h), the table of the deliberate
// differences between the local and the remote store, and a fixture per
// section that hands the case the section's interface alone.

#include "form_data_entry_test_stores.h"

#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/form_data_entry/domain/form_table_cell_highlight.h"
#include "features/form_data_entry/domain/report_control_evaluator.h"
#include "shared/data/form_data_file_codec.h"
#include "support/store_contract.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

struct FormDataEntryContract {
    using Stores = FormDataEntryTestStores;

    struct Behaviour {
        // The cells of many organisations in one read (the summing and the
        // breakdowns of the local store): the server offers no route for it,
        // and the remote store refuses it at once.
        bool readsManyOrganisationsAtOnce;
    };

    static inline const DeliberateDifferences<Behaviour> differences{
        .local = {.readsManyOrganisationsAtOnce = true},
        .remote = {.readsManyOrganisationsAtOnce = false},
    };
};

// A suite over one section: section() is the interface under test; store()
// the whole store, for what a case sets up or checks through the others.
template <typename Section>
class FormDataEntrySectionContractTest : public StoreContractTest<FormDataEntryContract> {
protected:
    Section &section() { return stores->store(); }
    FormDataEntryRepository &store() { return stores->store(); }
    FixtureYear &year() { return stores->year(); }
    const FixtureYear::Ids &ids() { return stores->year().ids(); }

    static constexpr int kYear = 2025;
};

// A calculated table over Ф11 (1000): cell conditions on data column 0, a
// row-by-column pair on data column 1.
inline qint64 addCalculatedTable(FixtureYear &year)
{
    const qint64 form = year.addForm(QStringLiteral("Ф98"), QStringLiteral("Расчёт"), 3, true);
    const qint64 t = year.addTable(form, QStringLiteral("(1000)"), QStringLiteral("Итоги"), 1, 1, 3, 3);
    year.addCalculationCondition(t, 0, 0, QStringLiteral("sum"), QStringLiteral("Ф11Т[1000]СТР1ГР3"));
    year.addCalculationCondition(t, 1, 0, QStringLiteral("cnt"), QString(), QStringLiteral("Ф11Т[1000]СТР1ГР3>9"));
    year.addCalculationCondition(t, 0, -1, QStringLiteral("sum"), QString());
    year.addCalculationCondition(t, 1, -1, QStringLiteral("sum"), QString());
    year.addCalculationCondition(t, -1, 1, QStringLiteral("sum"), QStringLiteral("Ф11Т(1000)ГР[4]"));
    return t;
}
