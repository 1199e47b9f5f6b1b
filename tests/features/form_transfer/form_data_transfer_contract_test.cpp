// The contract of FormDataTransferStore: transfer files of a table, a form and an organisation, over both stores.
#include "form_data_transfer_contract.h"

#include "core/utils/legacy_text.h"

INSTANTIATE_STORE_CONTRACT(FormDataTransferContractTest);

// The text mixes good figures with lines that each break one rule, so the expected map shows which
// lines count. The import replaces the table's figures of the year as a whole, but a text without
// a usable line for the table leaves them as they are.
TEST_P(FormDataTransferContractTest, TableImportKeepsTheDataAreaOfTheYear)
{
    const qint64 h = ids().orgNorthClinic;
    const qint64 t = ids().tableF11_1000;
    const auto layout = store().loadTableLayout(t);
    // The fields of a line are value, year, form, table, column, row. Figures of this table begin
    // at stored column 4 and row 4 and end at column 6, so a line for column 3 or row 3 falls on
    // titles and one for column 7 falls outside.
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
    // The old figure sits at 5_5, the very cell the 1e-13 line addresses. It has to go because the
    // import replaces the table, and the near-zero value is not stored in its place.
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

// Summary figures belong to a report and not to an organisation, so they are read back through
// loadSummaryCellValues. The expected map has 5_5 alone: whatever the report held for this table
// before must be gone.
TEST_P(FormDataTransferContractTest, SummaryTableImportReplacesTheReportsValues)
{
    const qint64 t = ids().tableF11_1000;
    section().importSummaryTableFromLegacyText(store().loadTableLayout(t), ids().summaryReport, t,
                                             QStringLiteral("\"3\",\"2025\",\"Ф11\",\"(1000)\",\"5\",\"5\"\r\n"),
                                             false, kYear);
    EXPECT_EQ(store().loadSummaryCellValues(ids().summaryReport, t, kYear), (CellValueMap{{QStringLiteral("5_5"), 3}}));
}

// Each line is checked against the data area of the table it names. Column 3 is a side title in
// (1000) but a figure column in (2000), so the 7 is dropped and the 8 is stored, replacing the 1
// put there first. The line for (9999), which names no table of the form, is passed over.
TEST_P(FormDataTransferContractTest, FormImportStoresOnlyInsideEachTablesDataArea)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 h = ids().orgNorthClinic;
    // This file names the form by its id, which goes with the true flag of the import; the cases
    // that use the name pass false. arg() fills each %1, and the spaces around the id in the first
    // line must not stop it from matching.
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

// The steps share one clinic, so each depends on what the one before left in it. The hospital's
// file is exported once and loaded under different choices of form, year and clearing; the
// returned table count tells whether anything was taken.
TEST_P(FormDataTransferContractTest, OrganisationImportAndExport)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 north = ids().orgNorthHospital;
    const QByteArray exported = section().exportHospitalOvdBytes(north, kYear);
    const QList<FormDataFileCellLine> lines = parseFormDataFileText(decodeBytes(exported));
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], (FormDataFileCellLine{10, 2025, QStringLiteral("Ф11"), QStringLiteral("(1000)"), 4, 4}));
    // An organisation without figures gives empty bytes. This also shows that the clinic starts
    // with nothing stored.
    EXPECT_TRUE(section().exportHospitalOvdBytes(ids().orgNorthClinic, kYear).isEmpty());

    // Into the clinic, with only Ф99 chosen: the file has nothing of it, so
    // nothing is cleared and nothing stored (a wrong file loses no figures).
    const qint64 clinic = ids().orgNorthClinic;
    store().putCellValuesBatch({{3, 3, 1}}, clinic, ids().tableF11_2000, kYear);
    EXPECT_EQ(section().importHospitalFromOvtText(false, clinic, {QStringLiteral("Ф99")}, decodeBytes(exported), false,
                                                  kYear).tables,
              0);
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 1);
    // The file's lines are of 2025, so loading them into 2026 finds nothing to take, and the
    // clinic's 2025 figure stays.
    EXPECT_EQ(section().importHospitalFromOvtText(false, clinic, {}, decodeBytes(exported), false, kYear + 1).tables, 0);
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 1);
    // Only Ф11 chosen, the clear not limited: the whole year is cleared first.
    store().putCellValuesBatch({{3, 3, 1}}, clinic, ids().tableF99_1000, kYear);
    // The count of 2 is (1000) and (2000) of Ф11. The figure in Ф99 is lost although the file
    // brings nothing for that form, because the first argument is false and the clear covers the
    // organisation's whole year.
    EXPECT_EQ(section().importHospitalFromOvtText(false, clinic, {QStringLiteral("Ф11")}, decodeBytes(exported), false,
                                                  kYear).tables,
              2);
    EXPECT_TRUE(store().loadCellValues(clinic, ids().tableF99_1000, kYear).isEmpty());
    // Without this the (2000) figures just loaded would mix with the single cell that the next
    // step sets up and counts.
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

// A whole-number table that a file brings a fraction to is left exactly as
// it was, whatever the load: its fractions are named, the file's other
// tables load as they would without it, and a file none of whose figures
// could be taken changes nothing at all.
TEST_P(FormDataTransferContractTest, AWholeNumberTableThatAFileBringsAFractionToKeepsItsValues)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    enum class Load { table, form, hospital, hospitalLimited };
    const QString fraction = QStringLiteral("\"18.5\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"4\"\r\n");
    const QString whole = QStringLiteral("\"7\",\"2025\",\"Ф11\",\"(1000)\",\"4\",\"5\"\r\n");
    const QString other = QStringLiteral("\"2.5\",\"2025\",\"Ф11\",\"(2000)\",\"3\",\"3\"\r\n");
    // The file's column 4, row 4 is named as the first data row, so row 1, and as column 3, since
    // stored columns are the grid's plus one.
    const QString cell = QStringLiteral("строка 1, графа 3: 18.5");
    const CellValueMap kept{{QStringLiteral("4_4"), 38}};
    const CellValueMap oldOther{{QStringLiteral("3_3"), 1}};
    const CellValueMap newOther{{QStringLiteral("3_3"), 2.5}};
    const CellValueMap oldF99{{QStringLiteral("3_3"), 3}};
    // tables is the expected number of tables loaded; other and f99 are what (2000) and Ф99 hold
    // afterwards. (1000) needs no field because it must hold 38 after each case.
    struct Case {
        const char *name;
        Load load;
        QString text;
        int tables;
        QStringList refused;
        CellValueMap other;
        CellValueMap f99;
    };
    // How a refused cell is named depends on the load: bare for a table, with the table for a
    // form, with form and table for an organisation. Where an organisation's file loads (2000),
    // the unlimited clear empties Ф99 but spares the refused (1000). Where the file has nothing
    // but the fraction, no table loads and so nothing is cleared, which is why Ф99 still holds 3.
    const QList<Case> cases = {
        {"table, only the fraction", Load::table, fraction, 0, {cell}, oldOther, oldF99},
        {"table, the fraction beside a whole figure", Load::table, fraction + whole, 0, {cell}, oldOther, oldF99},
        {"table, no line of it", Load::table, other, 0, {}, oldOther, oldF99},
        {"form, beside another table", Load::form, fraction + whole + other, 1,
         {QStringLiteral("(1000), ") + cell}, newOther, oldF99},
        {"form, only the fraction", Load::form, fraction + whole, 0, {QStringLiteral("(1000), ") + cell}, oldOther,
         oldF99},
        {"organisation, beside another table", Load::hospital, fraction + whole + other, 1,
         {QStringLiteral("Ф11 (1000), ") + cell}, newOther, {}},
        {"organisation, only the fraction", Load::hospital, fraction, 0, {QStringLiteral("Ф11 (1000), ") + cell},
         oldOther, oldF99},
        {"organisation, clear limited to the chosen form", Load::hospitalLimited, fraction + other, 1,
         {QStringLiteral("Ф11 (1000), ") + cell}, newOther, oldF99},
    };
    const qint64 h = ids().orgNorthClinic;
    const qint64 t = ids().tableF11_1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The load before may have changed (2000) and emptied Ф99, so the same three figures are
        // laid down afresh for each case.
        store().clearCellValuesForHospital(h, kYear);
        store().putCellValuesBatch({{4, 4, 38}}, h, t, kYear);
        store().putCellValuesBatch({{3, 3, 1}}, h, ids().tableF11_2000, kYear);
        store().putCellValuesBatch({{3, 3, 3}}, h, ids().tableF99_1000, kYear);
        TransferFileImportReport report;
        switch (c.load) {
        case Load::table:
            report = section().importTableFromOvtText(h, store().loadTableLayout(t), t, c.text, false, kYear);
            break;
        case Load::form:
            report = section().importFormFromOvtText(ids().formF11, QStringLiteral("Ф11"), h, c.text, false, kYear);
            break;
        case Load::hospital:
            report = section().importHospitalFromOvtText(false, h, {}, c.text, false, kYear);
            break;
        case Load::hospitalLimited:
            report = section().importHospitalFromOvtText(true, h, {QStringLiteral("Ф11")}, c.text, false, kYear);
            break;
        }
        EXPECT_EQ(report, (TransferFileImportReport{c.tables, c.refused}));
        EXPECT_EQ(store().loadCellValues(h, t, kYear), kept);
        EXPECT_EQ(store().loadCellValues(h, ids().tableF11_2000, kYear), c.other);
        EXPECT_EQ(store().loadCellValues(h, ids().tableF99_1000, kYear), c.f99);
    }

    // The summary import keeps the same rule: 18.5 refuses the table, the 7 beside it is not
    // stored either, and the report keeps its 38.
    const qint64 report = ids().summaryReport;
    store().replaceSummaryCellValuesForTable({{QStringLiteral("4_4"), 38}}, report, t, kYear);
    EXPECT_EQ(section().importSummaryTableFromLegacyText(store().loadTableLayout(t), report, t, fraction + whole,
                                                         false, kYear),
              (TransferFileImportReport{0, {cell}}));
    EXPECT_EQ(store().loadSummaryCellValues(report, t, kYear), kept);
}
