// The local transfer store's own promise: an import of an organisation or a
// form is one transaction.
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_transfer/data/local_form_data_transfer_repository.h"
#include "support/fixture_year.h"
#include "transfer_test_cells.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Both import entry points are made to fail on the second of two tables, and the cells of both
// tables are then counted.
TEST(LocalFormDataTransferRepositoryTest, AFailedOrganisationOrFormImportKeepsTheYear)
{
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("2025")));
    LocalFormDataEntryRepository store(year.main(), year.userData());
    LocalFormDataTransferRepository transfer(year.main(), year.userData(), localTransferCells(year.main(), year.userData()));
    const qint64 north = year.ids().orgNorthHospital;
    // One line goes to table (1000) and one to (2000), the table that the trigger refuses.
    const QString text = QStringLiteral("\"5\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n"
                                        "\"6\",\"2025\",\"Ф11\",\"(2000)\",\"3\",\"3\"\r\n");
    // RAISE(ABORT) undoes just the failing statement, so anything already written for (1000)
    // disappears only if the store rolls its transaction back.
    year.userData().execute("CREATE TRIGGER refuse_2000 BEFORE INSERT ON \"data\" WHEN NEW.table_id = "
                            + QString::number(year.ids().tableF11_2000) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_ANY_THROW(transfer.importHospitalFromOvtText(false, north, {}, text, false, 2025));
    EXPECT_ANY_THROW(transfer.importFormFromOvtText(year.ids().formF11, QStringLiteral("Ф11"), north, text, false, 2025));
    // The counts are those of the untouched fixture. They are read over the connections the import
    // used, where rows of a transaction left open would show too.
    EXPECT_EQ(store.loadCellValues(north, year.ids().tableF11_1000, 2025).size(), 6);
    EXPECT_EQ(store.loadCellValues(north, year.ids().tableF11_2000, 2025).size(), 2);
}
