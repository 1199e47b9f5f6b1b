// The contract of FormDataPrintStore: what printing and the fill-presence report read, over both stores.
#include "form_data_print_contract.h"

INSTANTIATE_STORE_CONTRACT(FormDataPrintContractTest);

TEST_P(FormDataPrintContractTest, FillPresenceCatalogueAndCounts)
{
    const QList<FillPresenceTableMeta> catalog = section().loadFillPresenceCatalog();
    // Fatal on mismatch, because the lines below index into the list and a shorter one would be
    // read out of range.
    ASSERT_EQ(catalog.size(), 3);
    EXPECT_EQ(catalog[0].tableId, ids().tableF11_1000);
    EXPECT_EQ(catalog[0].dataCellCapacity, 9);
    EXPECT_EQ(catalog[1].dataCellCapacity, 4);
    const FilledCellCountsByHospital counts = section().loadFilledCellCountsByHospital(kYear);
    EXPECT_EQ(counts.value(ids().orgNorthHospital).value(ids().tableF11_1000), 6);
    EXPECT_EQ(counts.value(ids().orgNorthHospital).value(ids().tableF11_2000), 2);
    EXPECT_EQ(counts.value(ids().orgSouthHospital).value(ids().tableF11_1000), 5);
    // A missing hospital must have no key at all. value() would return an empty entry for it and
    // hide the difference, so contains() is asked instead.
    EXPECT_FALSE(counts.contains(ids().orgNorthClinic));
}

TEST_P(FormDataPrintContractTest, OrderedCellRecordsForPrinting)
{
    const qint64 h = ids().orgNorthClinic;
    const qint64 t = ids().tableF11_1000;
    // The entries go in unsorted, with their first two numbers in the opposite order to the
    // records: {5, 3, 1} comes back as {3, 5, 1}. Records sort by their first number, then their
    // second, so {2, 9, 3} leads and {3, 4, 2} precedes {3, 5, 1}.
    store().putCellValuesBatch({{5, 3, 1}, {4, 3, 2}, {9, 2, 3}}, h, t, kYear);
    const QList<FormPrintCellRecord> records = section().loadOrderedCellRecords(h, t, kYear);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0], (FormPrintCellRecord{2, 9, 3}));
    EXPECT_EQ(records[1], (FormPrintCellRecord{3, 4, 2}));
    EXPECT_EQ(records[2], (FormPrintCellRecord{3, 5, 1}));
}

TEST_P(FormDataPrintContractTest, TablesAndTitlesOfAForm)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    EXPECT_EQ(section().loadFormTablesForPrint(ids().formF11)[1].floatType, true);
    EXPECT_EQ(section().loadTableTitlesForExcelExport(ids().tableF11_1000).size(), 12);
}
