// The contract of FormDataTransferStore: transfer files of a table, a form and an organisation, over both stores.
#include "form_data_transfer_contract.h"

#include "core/utils/legacy_text.h"

INSTANTIATE_STORE_CONTRACT(FormDataTransferContractTest);

TEST_P(FormDataTransferContractTest, TableImportKeepsTheDataAreaOfTheYear)
{
    const qint64 h = ids().orgNorthClinic;
    const qint64 t = ids().tableF11_1000;
    const auto layout = store().loadTableLayout(t);
    const QString text = QStringLiteral(
        "\"5\",\"2025\",\"ф11\",\"(1000)\",\"4\",\"4\"\r\n"     // Cyrillic case differs: no form found
        "\"6\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n"
        "\"7\",\"2025\",\"Ф11\",\"(1000)\",\"3\",\"4\"\r\n"     // side-title column
        "\"8\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"3\"\r\n"     // header row
        "\"9\",\"2025\",\"Ф11\",\"(1000)\",\"7\",\"4\"\r\n"     // beyond the last column
        "\"1e-13\",\"2025\",\"Ф11\",\"(1000)\",\"5\",\"5\"\r\n"
        "\"3\",\"2024\",\"Ф11\",\"(1000)\",\"5\",\"6\"\r\n"
        "\"4\",\"2025\",\"Ф11\",\"(1000)\",\"6\",\"6\"\r\n"
        "\"2\",\"2025\",\"Ф11\",\"(1000)\",\"6\",\"6\"\r\n");   // the later line wins
    store().putCellValuesBatch({{5, 5, 1}}, h, t, kYear);
    section().importTableFromOvtText(h, layout, t, text, false, kYear);
    EXPECT_EQ(store().loadCellValues(h, t, kYear),
              (CellValueMap{{QStringLiteral("4_4"), 6}, {QStringLiteral("6_6"), 2}}));
    // A file with nothing for the table replaces nothing.
    section().importTableFromOvtText(h, layout, t, QStringLiteral("\"3\",\"2024\",\"Ф11\",\"(1000)\",\"5\",\"6\"\r\n"),
                                   false, kYear);
    section().importTableFromOvtText(h, layout, t, QString(), false, kYear);
    EXPECT_EQ(store().loadCellValues(h, t, kYear).size(), 2);
}

TEST_P(FormDataTransferContractTest, SummaryTableImportReplacesTheReportsValues)
{
    const qint64 t = ids().tableF11_1000;
    section().importSummaryTableFromLegacyText(store().loadTableLayout(t), ids().summaryReport, t,
                                             QStringLiteral("\"3\",\"2025\",\"Ф11\",\"(1000)\",\"5\",\"5\"\r\n"),
                                             false, kYear);
    EXPECT_EQ(store().loadSummaryCellValues(ids().summaryReport, t, kYear), (CellValueMap{{QStringLiteral("5_5"), 3}}));
}

TEST_P(FormDataTransferContractTest, FormImportStoresOnlyInsideEachTablesDataArea)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 h = ids().orgNorthClinic;
    const QString ids12 = QString::number(ids().formF11);
    const QString text = QStringLiteral("\"6\",\"2025\",\" %1 \",\"(1000)\",\"4\",\"4\"\r\n"
                                        "\"7\",\"2025\",\"%1\",\"(1000)\",\"3\",\"4\"\r\n"  // side title: skipped
                                        "\"8\",\"2025\",\"%1\",\"(2000)\",\"3\",\"3\"\r\n"
                                        "\"9\",\"2025\",\"%1\",\"(9999)\",\"3\",\"3\"\r\n")
                             .arg(ids12);
    store().putCellValuesBatch({{3, 3, 1}}, h, ids().tableF11_2000, kYear);
    section().importFormFromOvtText(ids().formF11, QStringLiteral("Ф11"), h, text, true, kYear);
    EXPECT_EQ(store().loadCellValues(h, ids().tableF11_1000, kYear), (CellValueMap{{QStringLiteral("4_4"), 6}}));
    EXPECT_EQ(store().loadCellValues(h, ids().tableF11_2000, kYear), (CellValueMap{{QStringLiteral("3_3"), 8}}));
}

TEST_P(FormDataTransferContractTest, OrganisationImportAndExport)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 north = ids().orgNorthHospital;
    const QByteArray exported = section().exportHospitalOvdBytes(north, kYear);
    const QList<FormDataFileCellLine> lines = parseFormDataFileText(decodeBytes(exported));
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], (FormDataFileCellLine{10, 2025, QStringLiteral("Ф11"), QStringLiteral("(1000)"), 4, 4}));
    EXPECT_TRUE(section().exportHospitalOvdBytes(ids().orgNorthClinic, kYear).isEmpty());

    // Into the clinic, with only Ф99 chosen: the file has nothing of it, so
    // nothing is cleared and nothing stored (a wrong file loses no figures).
    const qint64 clinic = ids().orgNorthClinic;
    store().putCellValuesBatch({{3, 3, 1}}, clinic, ids().tableF11_2000, kYear);
    EXPECT_EQ(section().importHospitalFromOvtText(false, clinic, {QStringLiteral("Ф99")}, decodeBytes(exported), false,
                                                  kYear).tables,
              0);
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 1);
    EXPECT_EQ(section().importHospitalFromOvtText(false, clinic, {}, decodeBytes(exported), false, kYear + 1).tables, 0);
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 1);
    // Only Ф11 chosen, the clear not limited: the whole year is cleared first.
    store().putCellValuesBatch({{3, 3, 1}}, clinic, ids().tableF99_1000, kYear);
    EXPECT_EQ(section().importHospitalFromOvtText(false, clinic, {QStringLiteral("Ф11")}, decodeBytes(exported), false,
                                                  kYear).tables,
              2);
    EXPECT_TRUE(store().loadCellValues(clinic, ids().tableF99_1000, kYear).isEmpty());
    store().clearCellValuesForHospital(clinic, kYear);
    // With the limit on and a name that matches no form: nothing cleared, nothing stored.
    store().putCellValuesBatch({{3, 3, 1}}, clinic, ids().tableF11_2000, kYear);
    EXPECT_EQ(section().importHospitalFromOvtText(true, clinic, {QStringLiteral("НЕТ")}, decodeBytes(exported), false,
                                                  kYear).tables,
              0);
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 1);
    // Everything.
    section().importHospitalFromOvtText(false, clinic, {}, decodeBytes(exported), false, kYear);
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_1000, kYear),
              store().loadCellValues(north, ids().tableF11_1000, kYear));
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 2);
}

// A transfer file stores the rest of its figures and leaves out the
// fractions of whole-number tables, naming each; tables of fractional
// figures take them.
TEST_P(FormDataTransferContractTest, FractionsOfWholeNumberTablesAreLeftOutAndNamed)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 h = ids().orgNorthClinic;
    const qint64 t = ids().tableF11_1000;
    const QString lines = QStringLiteral("\"18.5\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n"
                                         "\"7\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"5\"\r\n"
                                         "\"2.5\",\"2025\",\"Ф11\",\"(2000)\",\"3\",\"3\"\r\n");
    const TransferFileImportReport table = section().importTableFromOvtText(h, store().loadTableLayout(t), t, lines,
                                                                            false, kYear);
    EXPECT_EQ(table, (TransferFileImportReport{1, {QStringLiteral("строка 1, графа 3: 18.5")}}));
    EXPECT_EQ(store().loadCellValues(h, t, kYear), (CellValueMap{{QStringLiteral("4_5"), 7}}));
    EXPECT_EQ(table.refusalText(),
              QStringLiteral("Не загружены дробные значения в таблицах целых чисел (1): строка 1, графа 3: 18.5"));

    store().clearCellValuesForHospital(h, kYear);
    const TransferFileImportReport form =
        section().importFormFromOvtText(ids().formF11, QStringLiteral("Ф11"), h, lines, false, kYear);
    EXPECT_EQ(form.refusedCells, QStringList{QStringLiteral("(1000), строка 1, графа 3: 18.5")});
    EXPECT_EQ(store().loadCellValues(h, t, kYear), (CellValueMap{{QStringLiteral("4_5"), 7}}));
    EXPECT_EQ(store().loadCellValues(h, ids().tableF11_2000, kYear), (CellValueMap{{QStringLiteral("3_3"), 2.5}}));

    store().clearCellValuesForHospital(h, kYear);
    const TransferFileImportReport hospital = section().importHospitalFromOvtText(false, h, {}, lines, false, kYear);
    EXPECT_EQ(hospital, (TransferFileImportReport{2, {QStringLiteral("Ф11 (1000), строка 1, графа 3: 18.5")}}));
    EXPECT_EQ(store().loadCellValues(h, t, kYear), (CellValueMap{{QStringLiteral("4_5"), 7}}));
    EXPECT_EQ(store().loadCellValues(h, ids().tableF11_2000, kYear), (CellValueMap{{QStringLiteral("3_3"), 2.5}}));

    // Only fractions for the table: nothing to store, the table kept.
    const TransferFileImportReport none = section().importTableFromOvtText(
        h, store().loadTableLayout(t), t, QStringLiteral("\"0.5\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n"), false,
        kYear);
    EXPECT_EQ(none.tables, 0);
    EXPECT_EQ(none.refusedCells.size(), 1);
    EXPECT_EQ(store().loadCellValues(h, t, kYear), (CellValueMap{{QStringLiteral("4_5"), 7}}));
}
