/*
 * Runs the same checks on the local and the remote form entry store, from cell values and titles
 * to imports, summaries and calculated tables. Each test gets newly made stores, acts through
 * store(), and checks the outcome either through the store's own reads or directly in the
 * databases that year() gives. Direct writes also prepare rows the store must ignore or values it
 * must replace. The expected numbers depend on the fixture's figures, so a change there moves
 * expectations in many tests. Tests that need routes of other groups ask for them first.
 */
#include "form_data_entry_test_stores.h"

#include "core/utils/legacy_text.h"
#include "features/form_data_entry/domain/form_table_cell_highlight.h"
#include "features/form_data_entry/domain/report_control_evaluator.h"
#include "shared/data/form_data_file_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// One suite over both stores. Deliberate differences between the two are
// named here and nowhere else:
// - the per-organisation value read and the included organisations of a
//   summary report are local only: the remote store refuses them at once
//   (the calculation conditions and the institution-type tree are served by
//   the server: calculation_condition_contract_test.cpp);
// - the remote store reads forms, tables, titles, controls, the
//   organisation tree and the summary reports through other groups' routes;
//   its cases that need them are skipped until those routes are mounted;
// - the transfer-file imports of a form and of an organisation are one
//   transaction locally; remotely they are a sequence of requests (a failure
//   part way is tested locally only).
class FormDataEntryContractTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // The stores are made anew for each test, so a test may clear, overwrite or break the data
    // without putting it back.
    void SetUp() override { stores = std::make_unique<FormDataEntryTestStores>(GetParam()); }
    void TearDown() override { stores.reset(); }

    FormDataEntryRepository &store() { return stores->store(); }
    // Gives the databases beneath the store, in the remote run as well. A check through it sees
    // what was really stored, not what the store reports.
    FixtureYear &year() { return stores->year(); }
    const FixtureYear::Ids &ids() { return stores->year().ids(); }
    bool remote() const { return GetParam() == StoreKind::remote; }

    std::unique_ptr<FormDataEntryTestStores> stores;
};

INSTANTIATE_TEST_SUITE_P(Stores, FormDataEntryContractTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "Local" : "Remote"; });

namespace {
const int kYear = 2025;
}

TEST_P(FormDataEntryContractTest, ReadsAnOrganisationsTable)
{
    // Keys are "column_row" in stored numbering. Table (1000) has two fixed columns and two fixed
    // rows and its data begins at 4_4, so a stored index is the zero-based data index plus the
    // fixed count plus 2.
    const CellValueMap values = store().loadCellValues(ids().orgNorthHospital, ids().tableF11_1000, kYear);
    EXPECT_EQ(values.size(), 6);
    EXPECT_EQ(values.value(QStringLiteral("4_4")), 10);
    EXPECT_EQ(values.value(QStringLiteral("5_6")), 1);
    // No figures means an empty map, not an error.
    EXPECT_TRUE(store().loadCellValues(ids().orgNorthClinic, ids().tableF11_1000, kYear).isEmpty());
}

TEST_P(FormDataEntryContractTest, BatchWritesFollowTheZeroRule)
{
    const qint64 h = ids().orgNorthClinic;
    const qint64 t = ids().tableF11_1000;
    // The limit of the zero rule is 1e-12 in absolute value. Both 1e-12 and -1e-12 are kept, while
    // 5e-13 and -9.99e-13 in the next batch count as zero and remove the ones written here, as 0
    // and -0.0 do.
    store().putCellValuesBatch({{3, 3, 1}, {3, 4, 1}, {3, 5, 1}, {3, 6, 1}, {4, 3, 1e-12}, {4, 4, -1e-12}}, h, t, kYear);
    store().putCellValuesBatch({{3, 3, 0}, {3, 4, -0.0}, {3, 5, 5e-13}, {3, 6, -9.99e-13}}, h, t, kYear);
    CellValueMap values = store().loadCellValues(h, t, kYear);
    EXPECT_EQ(values.keys(), (QStringList{QStringLiteral("4_3"), QStringLiteral("4_4")}));

    // Later changes of one cell win: written then zeroed, zeroed then written.
    store().putCellValuesBatch({{5, 5, 7}, {5, 5, 0}, {6, 6, 0}, {6, 6, 8}}, h, t, kYear);
    // Cell 5_5 got 7 and then 0 and is gone; 6_6 got 0 and then 8 and holds 8. A store that
    // handled all the deletions before or after all the writes would get one of the two wrong.
    EXPECT_FALSE(year().cell(h, t, 5, 5));
    EXPECT_EQ(year().cell(h, t, 6, 6), 8);
    // An empty batch is allowed and must simply not throw.
    store().putCellValuesBatch({}, h, t, kYear);
}

TEST_P(FormDataEntryContractTest, ABatchWithAnUnwritableValueChangesNothing)
{
    const qint64 h = ids().orgNorthHospital;
    const qint64 t = ids().tableF11_1000;
    // The valid 99 stands before the NaN, so a store that wrote value by value would already have
    // changed 4_4 when it failed. Any exception type will do, as long as the whole batch is
    // refused.
    EXPECT_ANY_THROW(store().putCellValuesBatch(
        {{4, 4, 99}, {4, 5, std::numeric_limits<double>::quiet_NaN()}}, h, t, kYear));
    EXPECT_EQ(year().cell(h, t, 4, 4), 10);
    EXPECT_EQ(year().cell(h, t, 4, 5), 6);
}

TEST_P(FormDataEntryContractTest, ReplaceKeepsOnlyValidKeysAndAnEmptyMapEmpties)
{
    const qint64 h = ids().orgNorthHospital;
    const qint64 t = ids().tableF11_1000;
    // A valid key is two numbers joined by one underscore. Malformed keys are dropped without an
    // error and the zero is not stored, so of the six entries only 3_4 remains, and the six
    // figures held before are gone.
    store().replaceCellValuesForTable({{QStringLiteral("3_4"), 5},
                                       {QStringLiteral("x_4"), 1},
                                       {QStringLiteral("_4"), 1},
                                       {QStringLiteral("3_"), 1},
                                       {QStringLiteral("3_4_5"), 1},
                                       {QStringLiteral("4_4"), 0}},
                                      h, t, kYear);
    EXPECT_EQ(store().loadCellValues(h, t, kYear), (CellValueMap{{QStringLiteral("3_4"), 5}}));
    store().replaceCellValuesForTable({}, h, t, kYear);
    EXPECT_TRUE(store().loadCellValues(h, t, kYear).isEmpty());
    // The other organisation's cells are untouched.
    EXPECT_EQ(year().cell(ids().orgSouthHospital, t, 4, 4), 8);
}

TEST_P(FormDataEntryContractTest, SummaryCellsAreTheReportsOwnValues)
{
    const qint64 s = ids().summaryReport;
    const qint64 t = ids().tableF11_1000;
    // This row has the same report, year and table but report_id 1. Reads must leave its 77 out,
    // which is why the next check expects 4_4 alone.
    year().userData().execute("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", "
                              "\"row\", data) VALUES (?, 1, ?, ?, 9, 9, 77)",
                              {s, kYear, t});
    EXPECT_EQ(store().loadSummaryCellValues(s, t, kYear), (CellValueMap{{QStringLiteral("4_4"), 18}}));

    // A batch changes only the cells it names: 5_5 is added, and the zero removes 4_4 by the same
    // rule as for an organisation's cells.
    store().putSummaryCellValuesBatch({{5, 5, 3}, {4, 4, 0}}, 0, s, t, kYear);
    EXPECT_EQ(store().loadSummaryCellValues(s, t, kYear), (CellValueMap{{QStringLiteral("5_5"), 3}}));

    // A replacement drops what it does not name, so 5_5 disappears, and the key "bad" is skipped
    // without an error.
    store().replaceSummaryCellValuesForTable({{QStringLiteral("4_5"), 2}, {QStringLiteral("bad"), 1}}, s, t, kYear);
    EXPECT_EQ(store().loadSummaryCellValues(s, t, kYear), (CellValueMap{{QStringLiteral("4_5"), 2}}));
    store().replaceSummaryCellValuesForTable({}, s, t, kYear);
    EXPECT_TRUE(store().loadSummaryCellValues(s, t, kYear).isEmpty());

    store().putSummaryCellValuesBatch({{4, 4, 1}}, 0, s, t, kYear);
    store().clearSummaryCellValuesForTable(0, s, t, kYear);
    EXPECT_TRUE(store().loadSummaryCellValues(s, t, kYear).isEmpty());
    // Another report id is never touched by the report's own writes.
    EXPECT_EQ(year().userData().rawQuery("SELECT COUNT(*) AS n FROM summary_data WHERE report_id = 1")[0].toInt("n"), 1);
}

TEST_P(FormDataEntryContractTest, ClearsAnOrganisationsTable)
{
    store().clearCellValuesForTable(ids().orgNorthHospital, ids().tableF11_1000, kYear);
    EXPECT_TRUE(store().loadCellValues(ids().orgNorthHospital, ids().tableF11_1000, kYear).isEmpty());
    // The clear is limited to one table: the two figures of (2000) for the same organisation and
    // year stay.
    EXPECT_EQ(store().loadCellValues(ids().orgNorthHospital, ids().tableF11_2000, kYear).size(), 2);
}

TEST_P(FormDataEntryContractTest, LayoutOfATable)
{
    // Five columns and rows in total, two of each fixed, leave a data area of 3 by 3, stored as
    // columns and rows 4 to 6. The imports below accept or skip lines by these bounds.
    const auto layout = store().loadTableLayout(ids().tableF11_1000);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->fixedColumns, 2);
    EXPECT_EQ(layout->fixedRows, 2);
    EXPECT_EQ(layout->totalColumns, 5);
    EXPECT_EQ(layout->totalRows, 5);
    EXPECT_FALSE(layout->isCalculatedForm);
    EXPECT_EQ(layout->columnWidthsByIndex.value(1), 120.0);
    // Title keys are "row_column", the reverse of the cell keys, and have no offset: title column
    // 3 heads the data stored in column 4.
    EXPECT_EQ(layout->titleTextByRowCol.value(QStringLiteral("1_3")), QStringLiteral("Число коек"));
    // A merged title keeps its text at its anchor, here 1_3. The other cells it spans are listed
    // as covered, and titleAnchorByKey leads from a covered cell back to the anchor.
    EXPECT_TRUE(layout->mergedTitleCoverKeys.contains(QStringLiteral("1_4")));
    EXPECT_EQ(layout->titleAnchorByKey.value(QStringLiteral("2_1")), QStringLiteral("1_1"));
    EXPECT_EQ(layout->titleStyleByAnchor.value(QStringLiteral("1_1")).fontName, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(store().loadTableLayout(ids().tableF99_1000)->isCalculatedForm);
    // An unknown table gives an empty optional instead of an exception.
    EXPECT_FALSE(store().loadTableLayout(999999));
}

TEST_P(FormDataEntryContractTest, FillContextOfAnOrganisationAndOfASummaryReport)
{
    // The test is skipped for a store whose server does not have this route yet.
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    // The context gathers in one call what the entry screen needs: the layout, the values, the
    // titles and the tables to move between.
    const auto context = store().loadTableFillContext(ids().orgNorthHospital, ids().tableF11_1000, kYear);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->layout.tableId, ids().tableF11_1000);
    EXPECT_EQ(context->cellValues.size(), 6);
    EXPECT_EQ(context->formId, ids().formF11);
    EXPECT_EQ(context->formName, QStringLiteral("Ф11"));
    EXPECT_EQ(context->tableName, QStringLiteral("(1000)"));
    EXPECT_EQ(context->hospitalTitle, QStringLiteral("ЦРБ Северная"));
    EXPECT_EQ(context->screenTitle, QStringLiteral("Ф11 — (1000) Коечный фонд"));
    ASSERT_EQ(context->navItems.size(), 2); // Ф99 is calculated
    EXPECT_EQ(context->navItems[1].tableName, QStringLiteral("(2000)"));
    EXPECT_FALSE(store().loadTableFillContext(ids().orgNorthHospital, 999999, kYear));

    // A summary report has the same layout and its own values, but no form id and no
    // organisation's title, so callers have to cope with both being empty.
    const auto summary = store().loadSummaryTableFillContext(ids().summaryReport, ids().tableF11_1000, kYear);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->cellValues, (CellValueMap{{QStringLiteral("4_4"), 18}}));
    EXPECT_FALSE(summary->formId);
    EXPECT_FALSE(summary->hospitalTitle);
    // The summary navigates like its first node, a territory of no type.
    EXPECT_TRUE(summary->navItems.isEmpty());
}

TEST_P(FormDataEntryContractTest, NavigationFollowsTheEffectiveFormsOfTheType)
{
    // «Детские больницы» inherits the forms of «Больницы».
    const QList<FormDataTableNavItem> items = store().loadDataEntryTableNavigationOrder(ids().orgSouthHospital);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].tableId, ids().tableF11_1000);
    EXPECT_EQ(items[0].formName, QStringLiteral("Ф11"));
    EXPECT_EQ(items[0].tableTitle, QStringLiteral("Коечный фонд"));
    // A territory has no institution type and thus no forms, which gives an empty list and no
    // error.
    EXPECT_TRUE(store().loadDataEntryTableNavigationOrder(ids().territoryNorth).isEmpty());
}

TEST_P(FormDataEntryContractTest, FormsOfATypeAreItsEffectiveForms)
{
    FDE_REQUIRE_ROUTE(*stores, "/medical-types/1/forms");
    // The type has no need of forms of its own, since it takes over those of its parent. Unlike
    // the navigation order, this list includes the calculated form.
    const QList<FormDataFormSummary> forms = store().loadFormsForMedicalType(ids().typeChildHospitals);
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(forms[0].id, ids().formF11);
    EXPECT_TRUE(forms[1].calculated);
    EXPECT_EQ(store().loadFormsForMedicalType(ids().typeClinics).size(), 1);
}

TEST_P(FormDataEntryContractTest, TitlesRowHeightsAndColumnWidths)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 t = ids().tableF11_2000;
    TableTitleStyle style;
    style.text = QStringLiteral("Объединено");
    style.fontBold = true;
    // The corners are given right to left. The anchor still becomes 1_2, the left end, and the
    // former title at 1_3 loses its text and turns into a covered cell.
    store().mergeTableTitleCells(t, 1, 3, 1, 2, style);
    auto layout = store().loadTableLayout(t);
    EXPECT_EQ(layout->titleTextByRowCol.value(QStringLiteral("1_2")), QStringLiteral("Объединено"));
    EXPECT_FALSE(layout->titleTextByRowCol.contains(QStringLiteral("1_3")));
    EXPECT_TRUE(layout->mergedTitleCoverKeys.contains(QStringLiteral("1_3")));
    EXPECT_TRUE(layout->titleStyleByAnchor.value(QStringLiteral("1_2")).fontBold);
    // A rectangle of a single cell is no merge and is refused.
    EXPECT_ANY_THROW(store().mergeTableTitleCells(t, 2, 2, 2, 2, style));

    style.text = QStringLiteral("Новый текст");
    style.fontBold = false;
    // Changing the text and style at the anchor must leave the span alone; otherwise 1_3 would
    // show up again as a cell of its own.
    store().upsertTableTitleCell(t, 1, 2, style);
    layout = store().loadTableLayout(t);
    EXPECT_EQ(layout->titleTextByRowCol.value(QStringLiteral("1_2")), QStringLiteral("Новый текст"));
    EXPECT_TRUE(layout->mergedTitleCoverKeys.contains(QStringLiteral("1_3"))); // span kept

    // Sizes are set one index at a time. Indices with no stored size, such as row 9, are accepted
    // and read back like the others.
    store().updateTableRowHeight(t, 2, 33.5);
    store().updateTableRowHeight(t, 9, 44); // no record yet: one is made
    store().updateTableColumnWidth(t, 8, 77);
    layout = store().loadTableLayout(t);
    EXPECT_EQ(layout->rowHeightsByIndex.value(2), 33.5);
    EXPECT_EQ(layout->rowHeightsByIndex.value(9), 44);
    EXPECT_EQ(layout->columnWidthsByIndex.value(8), 77);
}

TEST_P(FormDataEntryContractTest, MergeReplacesEveryTitleThatMeetsTheRectangle)
{
    const qint64 t = year().addTable(ids().formF11, QStringLiteral("(3100)"), QStringLiteral("Шапка"), 2, 3, 6, 7);
    // А covers columns 1 and 2 of the first title row, Б column 3 and Г column 5; В lies in the
    // second row. The merge of columns 2 to 4 thus cuts through А, swallows Б and misses the other
    // two.
    year().addTitle(t, 1, 1, 1, 2, QStringLiteral("А"));
    year().addTitle(t, 1, 3, 1, 3, QStringLiteral("Б"));
    year().addTitle(t, 2, 1, 2, 3, QStringLiteral("В"));
    year().addTitle(t, 1, 5, 1, 5, QStringLiteral("Г"));
    TableTitleStyle style;
    style.text = QStringLiteral("Б");
    style.alignHorizontal = QStringLiteral("C");
    style.alignVertical = QStringLiteral("B");
    style.fontSize = 12;
    style.indent = 2;
    // Corners in either order.
    store().mergeTableTitleCells(t, 1, 4, 1, 2, style);
    const auto layout = store().loadTableLayout(t);
    ASSERT_TRUE(layout);
    // А is removed completely although the rectangle touches only its second cell. 1_1 is left
    // without text and, as checked below, becomes its own anchor again.
    EXPECT_EQ(layout->titleTextByRowCol,
              (QMap<QString, QString>{{"1_2", "Б"}, {"2_1", "В"}, {"1_5", "Г"}}));
    EXPECT_EQ(layout->titleAnchorIndices(1, 4), (std::pair<int, int>{1, 2}));
    EXPECT_EQ(layout->titleAnchorIndices(1, 1), (std::pair<int, int>{1, 1}));
    // A covered cell answers with the alignment and style of its anchor 1_2, so callers may ask
    // for any cell of a merged title.
    EXPECT_EQ(layout->titleHorizontalAlignCode(1, 3), QStringLiteral("C"));
    EXPECT_EQ(layout->titleVerticalAlignCode(1, 3), QStringLiteral("B"));
    EXPECT_EQ(layout->titleStyleFor(1, 4).fontSize, 12);
    EXPECT_EQ(layout->titleStyleFor(1, 4).indent, 2);
}

TEST_P(FormDataEntryContractTest, TableImportKeepsTheDataAreaOfTheYear)
{
    const qint64 h = ids().orgNorthClinic;
    const qint64 t = ids().tableF11_1000;
    const auto layout = store().loadTableLayout(t);
    // The fields are value, year, form, table, column and row. Of these lines only 4_4 = 6 and 6_6
    // = 2 are stored: the others miss the form, the year or the data area, and 1e-13 counts as
    // zero.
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
    // This earlier figure shows that the import replaces the table's values: 5_5 has no storable
    // value in the text, so it must be gone afterwards.
    store().putCellValuesBatch({{5, 5, 1}}, h, t, kYear);
    store().importTableFromOvtText(h, layout, t, text, false, kYear);
    EXPECT_EQ(store().loadCellValues(h, t, kYear),
              (CellValueMap{{QStringLiteral("4_4"), 6}, {QStringLiteral("6_6"), 2}}));
    // A file with nothing for the table replaces nothing.
    store().importTableFromOvtText(h, layout, t, QStringLiteral("\"3\",\"2024\",\"Ф11\",\"(1000)\",\"5\",\"6\"\r\n"),
                                   false, kYear);
    // An empty text is treated like a file without matching lines. The two figures stay, as they
    // would not if the table were cleared before the lines were chosen.
    store().importTableFromOvtText(h, layout, t, QString(), false, kYear);
    EXPECT_EQ(store().loadCellValues(h, t, kYear).size(), 2);
}

TEST_P(FormDataEntryContractTest, SummaryTableImportReplacesTheReportsValues)
{
    const qint64 t = ids().tableF11_1000;
    // The report's 4_4 = 18 is not in the text and disappears, just as in the import for an
    // organisation.
    store().importSummaryTableFromLegacyText(store().loadTableLayout(t), ids().summaryReport, t,
                                             QStringLiteral("\"3\",\"2025\",\"Ф11\",\"(1000)\",\"5\",\"5\"\r\n"),
                                             false, kYear);
    EXPECT_EQ(store().loadSummaryCellValues(ids().summaryReport, t, kYear), (CellValueMap{{QStringLiteral("5_5"), 3}}));
}

TEST_P(FormDataEntryContractTest, FormImportStoresOnlyInsideEachTablesDataArea)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 h = ids().orgNorthClinic;
    const QString ids12 = QString::number(ids().formF11);
    // The form field holds the form's id here, not its name, which matches the true passed to the
    // import below. The first line has spaces around the id, and they must not prevent the match.
    const QString text = QStringLiteral("\"6\",\"2025\",\" %1 \",\"(1000)\",\"4\",\"4\"\r\n"
                                        "\"7\",\"2025\",\"%1\",\"(1000)\",\"3\",\"4\"\r\n"  // side title: skipped
                                        "\"8\",\"2025\",\"%1\",\"(2000)\",\"3\",\"3\"\r\n"
                                        "\"9\",\"2025\",\"%1\",\"(9999)\",\"3\",\"3\"\r\n")
                             .arg(ids12);
    store().putCellValuesBatch({{3, 3, 1}}, h, ids().tableF11_2000, kYear);
    store().importFormFromOvtText(ids().formF11, QStringLiteral("Ф11"), h, text, true, kYear);
    // Each line is judged by the bounds of its own table. Column 3 holds side titles in (1000),
    // but is the first data column in (2000), so the 8 at 3_3 is stored while the 7 at 3_4 is not.
    // The unknown table (9999) is passed over.
    EXPECT_EQ(store().loadCellValues(h, ids().tableF11_1000, kYear), (CellValueMap{{QStringLiteral("4_4"), 6}}));
    EXPECT_EQ(store().loadCellValues(h, ids().tableF11_2000, kYear), (CellValueMap{{QStringLiteral("3_3"), 8}}));
}

TEST_P(FormDataEntryContractTest, OrganisationImportAndExport)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 north = ids().orgNorthHospital;
    const QByteArray exported = store().exportHospitalOvdBytes(north, kYear);
    const QList<FormDataFileCellLine> lines = parseFormDataFileText(decodeBytes(exported));
    // Six figures of (1000) and two of (2000) make eight lines. Decoding the bytes and parsing
    // them with the file codec also shows that the export can be read back.
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], (FormDataFileCellLine{10, 2025, QStringLiteral("Ф11"), QStringLiteral("(1000)"), 4, 4}));
    // An organisation without figures exports no bytes at all.
    EXPECT_TRUE(store().exportHospitalOvdBytes(ids().orgNorthClinic, kYear).isEmpty());

    // Into the clinic, with only Ф99 chosen: the file has nothing of it, so
    // nothing is cleared and nothing stored (a wrong file loses no figures).
    const qint64 clinic = ids().orgNorthClinic;
    store().putCellValuesBatch({{3, 3, 1}}, clinic, ids().tableF11_2000, kYear);
    EXPECT_EQ(store().importHospitalFromOvtText(false, clinic, {QStringLiteral("Ф99")}, decodeBytes(exported), false,
                                                kYear),
              0);
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 1);
    // The lines are of 2025, so an import into the next year finds nothing to store and must not
    // clear either.
    EXPECT_EQ(store().importHospitalFromOvtText(false, clinic, {}, decodeBytes(exported), false, kYear + 1), 0);
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 1);
    // Only Ф11 chosen, the clear not limited: the whole year is cleared first.
    store().putCellValuesBatch({{3, 3, 1}}, clinic, ids().tableF99_1000, kYear);
    // The first argument, false, leaves the clear unlimited: the figure in Ф99 goes although only
    // Ф11 was chosen. The returned 2 fits the two tables of Ф11 that received values, not the
    // eight lines of the file.
    EXPECT_EQ(store().importHospitalFromOvtText(false, clinic, {QStringLiteral("Ф11")}, decodeBytes(exported), false,
                                                kYear),
              2);
    EXPECT_TRUE(store().loadCellValues(clinic, ids().tableF99_1000, kYear).isEmpty());
    // Empties the clinic so that the next case starts from the one figure it writes itself.
    store().clearCellValuesForHospital(clinic, kYear);
    // With the limit on and a name that matches no form: nothing cleared, nothing stored.
    store().putCellValuesBatch({{3, 3, 1}}, clinic, ids().tableF11_2000, kYear);
    EXPECT_EQ(store().importHospitalFromOvtText(true, clinic, {QStringLiteral("НЕТ")}, decodeBytes(exported), false,
                                                kYear),
              0);
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 1);
    // Everything.
    store().importHospitalFromOvtText(false, clinic, {}, decodeBytes(exported), false, kYear);
    // An empty list of names means every form in the file. The clinic then holds the same (1000)
    // as the hospital the file came from, and its old figure in (2000) has given way to the two
    // imported ones.
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_1000, kYear),
              store().loadCellValues(north, ids().tableF11_1000, kYear));
    EXPECT_EQ(store().loadCellValues(clinic, ids().tableF11_2000, kYear).size(), 2);
}

TEST_P(FormDataEntryContractTest, FillPresenceCatalogueAndCounts)
{
    const QList<FillPresenceTableMeta> catalog = store().loadFillPresenceCatalog();
    ASSERT_EQ(catalog.size(), 3);
    EXPECT_EQ(catalog[0].tableId, ids().tableF11_1000);
    // The capacity counts the cells of the data area: 3 columns by 3 rows for (1000).
    EXPECT_EQ(catalog[0].dataCellCapacity, 9);
    EXPECT_EQ(catalog[1].dataCellCapacity, 4);
    const FilledCellCountsByHospital counts = store().loadFilledCellCountsByHospital(kYear);
    EXPECT_EQ(counts.value(ids().orgNorthHospital).value(ids().tableF11_1000), 6);
    EXPECT_EQ(counts.value(ids().orgNorthHospital).value(ids().tableF11_2000), 2);
    EXPECT_EQ(counts.value(ids().orgSouthHospital).value(ids().tableF11_1000), 5);
    // An organisation with nothing filled in is absent from the map, so readers must take a
    // missing key as zero.
    EXPECT_FALSE(counts.contains(ids().orgNorthClinic));
}

TEST_P(FormDataEntryContractTest, OrderedCellRecordsForPrinting)
{
    const qint64 h = ids().orgNorthClinic;
    const qint64 t = ids().tableF11_1000;
    // Batch entries are column, row, value, while the records that come back are row, column,
    // value. These cells lie outside the table's data area, which shows that a batch, unlike a
    // file import, is not held to it.
    store().putCellValuesBatch({{5, 3, 1}, {4, 3, 2}, {9, 2, 3}}, h, t, kYear);
    const QList<FormPrintCellRecord> records = store().loadOrderedCellRecords(h, t, kYear);
    ASSERT_EQ(records.size(), 3);
    // Records are sorted by row and then by column: row 2 comes first, and within row 3 column 4
    // precedes column 5.
    EXPECT_EQ(records[0], (FormPrintCellRecord{2, 9, 3}));
    EXPECT_EQ(records[1], (FormPrintCellRecord{3, 4, 2}));
    EXPECT_EQ(records[2], (FormPrintCellRecord{3, 5, 1}));
}

TEST_P(FormDataEntryContractTest, FormLevelCheckOverLoadedBundles)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    OrderedTableFormulaBundles bundles;
    for (qint64 t : {ids().tableF11_1000, ids().tableF11_2000})
        if (const auto entry = store().loadTableFormulaBundleEntry(ids().orgSouthHospital, t, kYear))
            bundles.insert(entry->bundleKey, entry->bundle);
    ASSERT_EQ(bundles.bundles.size(), 2);
    // The bundle key is the form name and the table name without its parentheses; the evaluator
    // below is given the name with them.
    EXPECT_TRUE(bundles.bundles.contains(QStringLiteral("Ф11|1000")));
    EXPECT_FALSE(store().loadTableFormulaBundleEntry(ids().orgSouthHospital, 999999, kYear));

    // The rule says that row 1 equals row 2 plus row 3, checked separately in columns 3 and 4.
    const QList<ReportControlRule> rules = {
        {1, QStringLiteral("Ф11"), QStringLiteral("(1000)"), QStringLiteral("СТР1"), QStringLiteral("СТР2+СТР3"),
         QStringLiteral("="), QStringLiteral("ГР[3..4]"), QStringLiteral("Строка 1")},
    };
    const QList<FormTableControlViolation> violations =
        ReportControlEvaluator().evaluate(bundles, QStringLiteral("Ф11"), QStringLiteral("(1000)"), rules);
    // In column 3 the southern hospital has 8 = 8 + 0, which holds. In column 4 it has 5 against 1
    // + 1 = 2, the one violation. The other entry is the header put before the table's violations.
    ASSERT_EQ(violations.size(), 2);
    EXPECT_TRUE(violations[0].isSectionHeader);
    EXPECT_EQ(violations[0].comment, QStringLiteral("Ф11т(1000)"));
    EXPECT_EQ(violations[1].cycleLabel, QStringLiteral("ГР4Ф11т(1000)"));
    EXPECT_EQ(violations[1].digitsRaw(), QStringLiteral("5=2"));
}

TEST_P(FormDataEntryContractTest, ManyTablesReadAtOnceAsTheSingleReadsGiveThem)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 s = ids().summaryReport;
    const qint64 t1 = ids().tableF11_1000;
    const qint64 t2 = ids().tableF11_2000;
    // Another report id's summary values and another year's values stay out.
    year().userData().execute("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", "
                              "\"row\", data) VALUES (?, 1, ?, ?, 9, 9, 77)",
                              {s, kYear, t1});
    // The same organisation and table in the previous year. If the bulk read ignored the year, its
    // entries would differ from the single reads.
    year().userData().execute("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                              "VALUES (?, ?, ?, 9, 9, 55)",
                              {ids().orgNorthHospital, kYear - 1, t2});
    // The unknown id and the repeated t2 are deliberate. Each known table must come back once, in
    // the order in which it was first asked for, so t2 precedes t1.
    const QList<qint64> asked = {t2, 999999, t1, t2};
    // Builds the expected list from single reads, so the bulk read is compared with them entry by
    // entry and not with numbers written here.
    const auto singles = [&](const auto &readOne) {
        QList<TableFormulaBundleEntry> out;
        for (qint64 t : {t2, t1})
            if (const auto entry = readOne(t))
                out.append(*entry);
        return out;
    };

    const QList<TableFormulaBundleEntry> organisation =
        store().loadTableFormulaBundleEntries(ids().orgNorthHospital, asked, kYear);
    ASSERT_EQ(organisation.size(), 2);
    EXPECT_EQ(organisation[0].bundleKey, QStringLiteral("Ф11|2000"));
    EXPECT_FALSE(organisation[0].bundle.values.isEmpty());
    EXPECT_EQ(organisation, singles([&](qint64 t) {
                  return store().loadTableFormulaBundleEntry(ids().orgNorthHospital, t, kYear);
              }));

    const QList<TableFormulaBundleEntry> summary = store().loadSummaryTableFormulaBundleEntries(s, asked, kYear);
    ASSERT_EQ(summary.size(), 2);
    // The value 77 stored under the other report id must not appear here, just as in the plain
    // summary read.
    EXPECT_EQ(summary[1].bundle.values, (FormulaCellValues{{QStringLiteral("4_4"), 18}}));
    EXPECT_EQ(summary, singles([&](qint64 t) { return store().loadSummaryTableFormulaBundleEntry(s, t, kYear); }));

    // No tables asked for, or only unknown ones, gives an empty list without an error.
    EXPECT_TRUE(store().loadTableFormulaBundleEntries(ids().orgNorthHospital, {}, kYear).isEmpty());
    EXPECT_TRUE(store().loadTableFormulaBundleEntries(ids().orgNorthHospital, {999999}, kYear).isEmpty());
}

TEST_P(FormDataEntryContractTest, HighlightControlsOfATable)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    FDE_REQUIRE_ROUTE(*stores, "/form-controls?kind=interForm&filter=all");
    const QList<FormTableHighlightControl> controls = store().loadTableHighlightControls(ids().tableF11_1000);
    // Four controls concern this table in all; the last check of the test finds that two of them
    // stay within the table.
    ASSERT_EQ(controls.size(), 4);
    const auto layout = store().loadTableLayout(ids().tableF11_1000);
    const FormTableControlHighlightIndex index = FormTableCellHighlight::controlIndexReporting(
        controls, QStringLiteral("Ф11"), *layout, {}, QStringLiteral("(1000)"));
    // ASSERT guards the next line, which dereferences the same entry.
    ASSERT_TRUE(index[QStringLiteral("0_c0")]);
    EXPECT_GE(index[QStringLiteral("0_c0")]->intraTableCount, 1);
    EXPECT_EQ(store().loadIntraTableControls(ids().tableF11_1000).size(), 2);
}

TEST_P(FormDataEntryContractTest, SummaryRecalculationOfATableAndAForm)
{
    const qint64 s = ids().summaryReport;
    const qint64 t = ids().tableF11_1000;
    // Each value is the sum over the included organisations. In 4_4 the northern hospital's 10 and
    // the southern one's 8 make 18, and the clinic has nothing to add.
    const CellValueMap expected{{QStringLiteral("4_4"), 18}, {QStringLiteral("4_5"), 14}, {QStringLiteral("4_6"), 4},
                                {QStringLiteral("5_4"), 8},  {QStringLiteral("5_5"), 3},  {QStringLiteral("5_6"), 2}};
    // The new values are returned as well as stored; a read further down confirms the stored ones.
    EXPECT_EQ(store().recalculateSummaryTable(s, t, kYear), expected);
    // Values that cancel leave no row.
    year().setCellAt(ids().orgNorthClinic, ids().tableF11_2000, 1, 2, -12.5);
    store().recalculateSummaryForm(ids().formF11, s, kYear);
    // The clinic's -12.5 brings the sum of its cell to exactly zero, so that cell is not stored
    // and 4_3 is the only one left in (2000).
    EXPECT_EQ(store().loadSummaryCellValues(s, ids().tableF11_2000, kYear),
              (CellValueMap{{QStringLiteral("4_3"), 11.25}}));
    EXPECT_EQ(store().loadSummaryCellValues(s, t, kYear), expected);
    // A report id that names no report empties its tables without an error.
    EXPECT_TRUE(store().recalculateSummaryTable(999, t, kYear).isEmpty());
}

namespace {

// A calculated table over Ф11 (1000): cell conditions on data column 0, a
// row-by-column pair on data column 1.
qint64 addCalculatedTable(FixtureYear &year)
{
    // The last argument marks the form as calculated. Its table has one fixed column and row, so
    // its 2 by 2 data area is stored as 3_3 to 4_4.
    const qint64 form = year.addForm(QStringLiteral("Ф98"), QStringLiteral("Расчёт"), 3, true);
    const qint64 t = year.addTable(form, QStringLiteral("(1000)"), QStringLiteral("Итоги"), 1, 1, 3, 3);
    // Conditions are placed by zero-based row and column, with -1 for a whole row or column. The
    // sum of row 1, column 3 over the organisations goes to 3_3 and gives 18.
    year.addCalculationCondition(t, 0, 0, QStringLiteral("sum"), QStringLiteral("Ф11Т[1000]СТР1ГР3"));
    // Counts the organisations whose row 1, column 3 exceeds 9. The northern hospital has 10 and
    // the southern one 8, so the result is 1.
    year.addCalculationCondition(t, 1, 0, QStringLiteral("cnt"), QString(), QStringLiteral("Ф11Т[1000]СТР1ГР3>9"));
    year.addCalculationCondition(t, 0, -1, QStringLiteral("sum"), QString());
    year.addCalculationCondition(t, 1, -1, QStringLiteral("sum"), QString());
    // The column's formula names only column 4 of the source, and the row comes from the position
    // in this table. Row 0 sums source row 1 (3 + 5 = 8) and row 1 sums source row 2 (2 + 1 = 3).
    year.addCalculationCondition(t, -1, 1, QStringLiteral("sum"), QStringLiteral("Ф11Т(1000)ГР[4]"));
    return t;
}

} // namespace

TEST_P(FormDataEntryContractTest, CalculatedTablesWithTheirConditions)
{
    const qint64 t = addCalculatedTable(year());
    const CellValueMap expected{{QStringLiteral("3_3"), 18}, {QStringLiteral("3_4"), 1}, {QStringLiteral("4_3"), 8},
                                {QStringLiteral("4_4"), 3}};
    EXPECT_EQ(store().recalculateCalculatedTable(false, ids().summaryReport, t, kYear), expected);
    // The helper returns just the table's id, so the id of its form is looked up for the
    // recalculation of the whole form.
    const qint64 form = year().main().rawQuery("SELECT form_id FROM form_tables WHERE id = ?", {t})[0].toInt("form_id");
    // A wrong value is put in by hand; the form's recalculation has to replace it with 18, not
    // keep it or add to it.
    year().setSummaryCell(ids().summaryReport, t, 3, 3, 0.5);
    store().recalculateCalculatedForm(form, true, ids().summaryReport, kYear);
    EXPECT_EQ(store().loadSummaryCellValues(ids().summaryReport, t, kYear), expected);
}

TEST_P(FormDataEntryContractTest, BreakdownsOfSummaryCells)
{
    const qint64 s = ids().summaryReport;
    store().recalculateSummaryTable(s, ids().tableF11_1000, kYear);
    // The first two numbers are the zero-based data column and row. The header "3" is the column's
    // number in the table, not its stored index 4.
    auto cell = store().loadSummaryLpuBreakdown(0, 0, FormTableSummaryBreakdownKind::cell, s, ids().tableF11_1000, kYear);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->columnHeaders, (QStringList{QStringLiteral("Подразделение"), QStringLiteral("3")}));
    // Three included organisations and the total row. The clinic is listed although it has no
    // figures, with an empty text in place of a number.
    ASSERT_EQ(cell->dataRows.size(), 4);
    EXPECT_EQ(cell->dataRows[0], (QStringList{QStringLiteral("ЦРБ Северная"), QStringLiteral("10")}));
    EXPECT_EQ(cell->dataRows[1], (QStringList{QStringLiteral("Поликлиника №1"), QString()}));
    EXPECT_EQ(cell->dataRows[3], (QStringList{QStringLiteral("Всего"), QStringLiteral("18")}));
    EXPECT_EQ(cell->title, QStringLiteral("Ф11 — (1000) — Всего: 1 — Число коек: всего"));

    // Column 1 of the data area is the stored column 5, and its three rows become three value
    // columns beside the name. The southern hospital's 5, 1 and 1 are its cells 5_4, 5_5 and 5_6.
    const auto column =
        store().loadSummaryLpuBreakdown(1, 0, FormTableSummaryBreakdownKind::column, s, ids().tableF11_1000, kYear);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->columnHeaders.size(), 4);
    EXPECT_EQ(column->dataRows[2], (QStringList{QStringLiteral("Больница Южная"), QStringLiteral("5"),
                                                QStringLiteral("1"), QStringLiteral("1")}));
    // Row 3 is outside the data area of rows 0 to 2, so there is no breakdown. The negative column
    // below is refused too, although a row is asked for.
    EXPECT_FALSE(store().loadSummaryLpuBreakdown(0, 3, FormTableSummaryBreakdownKind::cell, s, ids().tableF11_1000,
                                                 kYear));
    EXPECT_FALSE(store().loadSummaryLpuBreakdown(-1, 0, FormTableSummaryBreakdownKind::row, s, ids().tableF11_1000,
                                                 kYear));

    // A calculated cell lists whom its conditions select, 0 for no value.
    const qint64 t = addCalculatedTable(year());
    store().recalculateCalculatedTable(false, s, t, kYear);
    const auto calculated = store().loadSummaryLpuBreakdown(0, 0, FormTableSummaryBreakdownKind::row, s, t, kYear);
    ASSERT_TRUE(calculated);
    ASSERT_EQ(calculated->dataRows.size(), 4);
    // The first row of the calculated table shows what each organisation gave to 3_3 and 4_3: 10
    // and 3 here, and 18 and 8 in the total, the same as the recalculated cells.
    EXPECT_EQ(calculated->dataRows[0], (QStringList{QStringLiteral("ЦРБ Северная"), QStringLiteral("10"),
                                                    QStringLiteral("3")}));
    EXPECT_EQ(calculated->dataRows[1], (QStringList{QStringLiteral("Поликлиника №1"), QStringLiteral("0"),
                                                    QStringLiteral("0")}));
    EXPECT_EQ(calculated->dataRows[3], (QStringList{QStringLiteral("Всего"), QStringLiteral("18"), QStringLiteral("8")}));
}

TEST_P(FormDataEntryContractTest, FailedRecalculationsLeaveTheStoredValues)
{
    const qint64 s = ids().summaryReport;
    const qint64 t1 = ids().tableF11_1000;
    // A write refused inside the transaction.
    year().userData().execute("CREATE TRIGGER refuse_summary BEFORE INSERT ON summary_data "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_ANY_THROW(store().recalculateSummaryTable(s, t1, kYear));
    EXPECT_ANY_THROW(store().recalculateSummaryForm(ids().formF11, s, kYear));
    EXPECT_EQ(year().userData().rawQuery("SELECT data FROM summary_data WHERE table_id = ?", {t1})[0].toDouble("data"),
              18);
    // Dropped before the next part, which has to insert a summary value of its own.
    year().userData().execute("DROP TRIGGER refuse_summary");

    // A computation that fails (an operand that is no number) before the write.
    const qint64 t = addCalculatedTable(year());
    year().setSummaryCell(s, t, 3, 3, 42);
    // The operand "1,2,3" cannot be read as a number, so the calculation throws. The 42 must
    // remain, which means that nothing may be cleared before all the cells have been computed.
    year().addCalculationCondition(t, 1, 1, QStringLiteral("cnt"), QString(), QStringLiteral("Ф11Т[1000]СТР1ГР3>1,2,3"));
    EXPECT_ANY_THROW(store().recalculateCalculatedTable(false, s, t, kYear));
    EXPECT_EQ(year().userData().rawQuery("SELECT data FROM summary_data WHERE table_id = ?", {t})[0].toDouble("data"),
              42);
}

TEST_P(FormDataEntryContractTest, CatalogueReadsAndClears)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    // Both forms are listed, the calculated one included; the three table ids further down
    // likewise include its table.
    EXPECT_EQ(store().loadAllFormSummaries().size(), 2);
    const QList<FormDataTableSummary> tables = store().loadTablesForForm(ids().formF11);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].tableName, QStringLiteral("(1000)"));
    EXPECT_EQ(store().loadTableIdsForForm(ids().formF11), (QList<qint64>{ids().tableF11_1000, ids().tableF11_2000}));
    EXPECT_EQ(store().loadAllFormTableIds().size(), 3);
    EXPECT_EQ(store().loadFormTablesForPrint(ids().formF11)[1].floatType, true);
    EXPECT_EQ(store().loadTableTitlesForExcelExport(ids().tableF11_1000).size(), 12);
    // An unknown table still gets a general title, so a screen has something to show.
    EXPECT_EQ(store().loadTableFillScreenTitle(999999), QStringLiteral("Таблица"));

    // Clears every table of the form for one organisation, as the check on (2000) shows; the next
    // call clears the organisation's whole year.
    store().clearCellValuesForForm(ids().formF11, ids().orgNorthHospital, kYear);
    EXPECT_TRUE(store().loadCellValues(ids().orgNorthHospital, ids().tableF11_2000, kYear).isEmpty());
    store().clearCellValuesForHospital(ids().orgSouthHospital, kYear);
    EXPECT_TRUE(store().loadCellValues(ids().orgSouthHospital, ids().tableF11_1000, kYear).isEmpty());
}

TEST_P(FormDataEntryContractTest, OrganisationTreeAndLocalOnlyOperations)
{
    FDE_REQUIRE_ROUTE(*stores, "/administration/tree");
    const QList<FormDataAdminNode> tree = store().loadAdministrationTree();
    // The roots are the two territories, and the organisations hang below them as children.
    ASSERT_EQ(tree.size(), 2);
    EXPECT_EQ(tree[0].children.size(), 2);
    EXPECT_EQ(tree[1].children[0].title, QStringLiteral("Больница Южная"));
    // Remotely through "/summary-reports/<id>/included-hospitals".
    const QList<SummaryIncludedHospital> included = store().loadSummaryIncludedHospitals(ids().summaryReport);
    // The report includes the clinic even though it has no figures, which is why the breakdowns
    // list it.
    ASSERT_EQ(included.size(), 3);
    EXPECT_EQ(included[0], (SummaryIncludedHospital{ids().orgNorthHospital, QStringLiteral("ЦРБ Северная")}));
    EXPECT_EQ(store().loadMedicalTypesTreeForFormulas().size(), 2);
}
