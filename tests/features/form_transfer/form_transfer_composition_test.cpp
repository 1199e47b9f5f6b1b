// The print and transfer stores as the program composes them: the cells they
// read and write are those of the form data feature's provider of the same
// mode, whatever order the features provide in.
#include "../form_data_entry/form_data_entry_test_stores.h"

#include "features/form_data_entry/data/form_data_entry_stores.h"
#include "features/form_printing/data/form_data_print_store.h"
#include "features/form_printing/data/form_printing_stores.h"
#include "features/form_transfer/data/form_data_transfer_store.h"
#include "features/form_transfer/data/form_transfer_stores.h"
#include "shared/app/app_context.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

#include <gtest/gtest.h>

namespace {

class FormTransferCompositionTest : public ::testing::TestWithParam<StoreKind> {};

TEST_P(FormTransferCompositionTest, TheProvidedPrintAndTransferStoresWorkOnTheCellsOfTheirMode)
{
    // entry comes first so that it is destroyed last: the builders and the stores built below work
    // on its client or its databases.
    FormDataEntryTestStores entry(GetParam());
    AppContext context;
    OrvantaRepositorySources sources;
    if (OrvantaApiClient *client = entry.client()) {
        sources.mode.remote = true;
        // The client stays with entry, so the shared_ptr gets a deleter that does nothing; the
        // default one would delete the client a second time.
        sources.apiClient = std::shared_ptr<OrvantaApiClient>(client, [](OrvantaApiClient *) {});
    } else {
        sources.pair = std::make_shared<YearPairHolder>(entry.year().databases());
    }
    StoreBuilders builders(context, sources);
    // The features below the form data feature first: they find its cells
    // only when a store is built.
    provideFormPrintingStores(builders);
    provideFormTransferStores(builders);
    provideFormDataEntryStores(builders);

    const int year = entry.year().year();
    const qint64 h = entry.year().ids().orgNorthClinic;
    const qint64 t = entry.year().ids().tableF11_1000;
    // All three features have provided by now, so the build can find the form data feature's
    // cells.
    const auto transfer = context.get<RepositoryBuilder<FormDataTransferStore>>()->build();
    const QString text = QStringLiteral("\"6\",\"%1\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n").arg(year);
    EXPECT_EQ(transfer->importTableFromOvtText(h, entry.store().loadTableLayout(t), t, text, false, year).tables, 1);
    // Read through entry's own store and not the composed one: the 6 is found here only if both
    // work on the same cells.
    EXPECT_EQ(entry.store().loadCellValues(h, t, year), (CellValueMap{{QStringLiteral("4_4"), 6}}));
    // The 8 alone would be a valid new figure for 4_4, but the 7.5 in the same table refuses the
    // whole table, so the 6 loaded before must still be there.
    const QString fraction = QStringLiteral("\"8\",\"%1\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n"
                                            "\"7.5\",\"%1\",\"Ф11\",\"(1000)\",\"5\",\"4\"\r\n")
                                 .arg(year);
    const TransferFileImportReport report =
        transfer->importTableFromOvtText(h, entry.store().loadTableLayout(t), t, fraction, false, year);
    EXPECT_EQ(report.tables, 0);
    EXPECT_EQ(report.refusedCells.size(), 1) << "the whole-number table refuses the file, naming its fraction";
    EXPECT_EQ(entry.store().loadCellValues(h, t, year), (CellValueMap{{QStringLiteral("4_4"), 6}}));

    // The print store is built after the imports and has to see the same single cell: the 6,
    // neither the 8 nor the 7.5.
    const auto print = context.get<RepositoryBuilder<FormDataPrintStore>>()->build();
    EXPECT_EQ(print->loadOrderedCellRecords(h, t, year), (QList<FormPrintCellRecord>{{4, 4, 6}}));
}

INSTANTIATE_STORE_CONTRACT(FormTransferCompositionTest);

} // namespace
