// The contract of FormCellValuesStore: the cell values of an organisation and of a summary report, over both stores.
#include "form_data_entry_contract.h"

#include "shared/data/form_cell_values_store.h"

namespace {

// Fixes the section type: section() is the FormCellValuesStore under test, and year() reads the
// fixture's databases past it, so a write is checked without trusting the store's own read.
class FormCellValuesContractTest : public FormDataEntrySectionContractTest<FormCellValuesStore> {};

} // namespace

INSTANTIATE_STORE_CONTRACT(FormCellValuesContractTest);

TEST_P(FormCellValuesContractTest, ReadsAnOrganisationsTable)
{
    const CellValueMap values = section().loadCellValues(ids().orgNorthHospital, ids().tableF11_1000, kYear);
    // Cells are keyed "row_column" by their stored numbers, and the map holds six entries for this
    // table.
    EXPECT_EQ(values.size(), 6);
    EXPECT_EQ(values.value(QStringLiteral("4_4")), 10);
    EXPECT_EQ(values.value(QStringLiteral("5_6")), 1);
    // A known table with no cells for the organisation gives an empty map, not an error; only an
    // unknown table is refused, as a later case shows.
    EXPECT_TRUE(section().loadCellValues(ids().orgNorthClinic, ids().tableF11_1000, kYear).isEmpty());
}

TEST_P(FormCellValuesContractTest, BatchWritesFollowTheZeroRule)
{
    const qint64 h = ids().orgNorthClinic;
    const qint64 t = ids().tableF11_1000;
    // Seeds row 3 with four ones for the next batch to remove, and puts 1e-12 and -1e-12 into row
    // 4, exactly on the edge of what counts as zero.
    section().putCellValuesBatch({{3, 3, 1}, {3, 4, 1}, {3, 5, 1}, {3, 6, 1}, {4, 3, 1e-12}, {4, 4, -1e-12}}, h, t, kYear);
    // Each of these values is smaller than 1e-12 in magnitude: 0, -0.0, 5e-13 and -9.99e-13. All
    // four count as zero and delete the ones written before.
    section().putCellValuesBatch({{3, 3, 0}, {3, 4, -0.0}, {3, 5, 5e-13}, {3, 6, -9.99e-13}}, h, t, kYear);
    CellValueMap values = section().loadCellValues(h, t, kYear);
    // Comparing the keys shows that a zeroed cell is absent, not stored as 0. The two cells of
    // magnitude 1e-12 survive, so the limit itself is still a value.
    EXPECT_EQ(values.keys(), (QStringList{QStringLiteral("4_3"), QStringLiteral("4_4")}));

    // Later changes of one cell win: written then zeroed, zeroed then written.
    section().putCellValuesBatch({{5, 5, 7}, {5, 5, 0}, {6, 6, 0}, {6, 6, 8}}, h, t, kYear);
    EXPECT_FALSE(year().cell(h, t, 5, 5));
    EXPECT_EQ(year().cell(h, t, 6, 6), 8);
    // An empty batch is a valid call and must not throw.
    section().putCellValuesBatch({}, h, t, kYear);
}

TEST_P(FormCellValuesContractTest, ABatchWithAnUnwritableValueChangesNothing)
{
    const qint64 h = ids().orgNorthHospital;
    const qint64 t = ids().tableF11_1000;
    // The good value 99 comes before the NaN, so a store that wrote cell by cell would already
    // have changed 4_4 when it failed. The old 10 and 6 below prove that the batch is one unit.
    EXPECT_ANY_THROW(section().putCellValuesBatch(
        {{4, 4, 99}, {4, 5, std::numeric_limits<double>::quiet_NaN()}}, h, t, kYear));
    EXPECT_EQ(year().cell(h, t, 4, 4), 10);
    EXPECT_EQ(year().cell(h, t, 4, 5), 6);
}

TEST_P(FormCellValuesContractTest, ReplaceKeepsOnlyValidKeysAndAnEmptyMapEmpties)
{
    const qint64 h = ids().orgNorthHospital;
    const qint64 t = ids().tableF11_1000;
    // Only two numbers joined by one underscore form a key. The four malformed keys are dropped
    // without an error, and "4_4" is well formed but zero, so it is not stored either. Of six
    // entries only "3_4" remains.
    section().replaceCellValuesForTable({{QStringLiteral("3_4"), 5},
                                       {QStringLiteral("x_4"), 1},
                                       {QStringLiteral("_4"), 1},
                                       {QStringLiteral("3_"), 1},
                                       {QStringLiteral("3_4_5"), 1},
                                       {QStringLiteral("4_4"), 0}},
                                      h, t, kYear);
    // The table held six cells before, including 4_4 with 10. Their absence shows that a
    // replacement removes what the new map does not mention, unlike a batch, which leaves unnamed
    // cells alone.
    EXPECT_EQ(section().loadCellValues(h, t, kYear), (CellValueMap{{QStringLiteral("3_4"), 5}}));
    section().replaceCellValuesForTable({}, h, t, kYear);
    EXPECT_TRUE(section().loadCellValues(h, t, kYear).isEmpty());
    // The other organisation's cells are untouched.
    EXPECT_EQ(year().cell(ids().orgSouthHospital, t, 4, 4), 8);
}

TEST_P(FormCellValuesContractTest, SummaryCellsAreTheReportsOwnValues)
{
    const qint64 s = ids().summaryReport;
    const qint64 t = ids().tableF11_1000;
    // Plants a row for the same summary, year and table but with report_id 1. The reads below must
    // not return its 77 in cell 9_9, and the writes and clears must leave it in place.
    year().userData().execute("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", "
                              "\"row\", data) VALUES (?, 1, ?, ?, 9, 9, 77)",
                              {s, kYear, t});
    EXPECT_EQ(section().loadSummaryCellValues(s, t, kYear), (CellValueMap{{QStringLiteral("4_4"), 18}}));

    // A batch changes only the cells it names: 5_5 appears with 3, and 4_4, which held 18, is
    // removed by the zero rule.
    section().putSummaryCellValuesBatch({{5, 5, 3}, {4, 4, 0}}, 0, s, t, kYear);
    EXPECT_EQ(section().loadSummaryCellValues(s, t, kYear), (CellValueMap{{QStringLiteral("5_5"), 3}}));

    // The replacement drops 5_5, which it does not name, and ignores the malformed key "bad", so
    // only 4_5 is left.
    section().replaceSummaryCellValuesForTable({{QStringLiteral("4_5"), 2}, {QStringLiteral("bad"), 1}}, s, t, kYear);
    EXPECT_EQ(section().loadSummaryCellValues(s, t, kYear), (CellValueMap{{QStringLiteral("4_5"), 2}}));
    section().replaceSummaryCellValuesForTable({}, s, t, kYear);
    EXPECT_TRUE(section().loadSummaryCellValues(s, t, kYear).isEmpty());

    // Puts a value back first; after the empty replacement there would be nothing for the clear to
    // remove.
    section().putSummaryCellValuesBatch({{4, 4, 1}}, 0, s, t, kYear);
    section().clearSummaryCellValuesForTable(0, s, t, kYear);
    EXPECT_TRUE(section().loadSummaryCellValues(s, t, kYear).isEmpty());
    // Another report id is never touched by the report's own writes.
    EXPECT_EQ(year().userData().rawQuery("SELECT COUNT(*) AS n FROM summary_data WHERE report_id = 1")[0].toInt("n"), 1);
}

// A table or summary report the year does not hold is refused as not found
// by every read and write of its cells, and nothing is written.
TEST_P(FormCellValuesContractTest, AnUnknownTableOrReportIsNotFoundAndNothingIsWritten)
{
    const qint64 h = ids().orgNorthHospital;
    const qint64 s = ids().summaryReport;
    const qint64 t = ids().tableF11_1000;
    const qint64 noTable = 987654;
    const qint64 noReport = 987655;
    // Counts rows in the user database directly. The table name is joined into the text because
    // SQL placeholders stand for values, not for table names.
    const auto count = [&](const char *table) {
        return year().userData().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QLatin1String(table))[0].toInt(
            "n");
    };
    const int data = count("data");
    const int summary = count("summary_data");
    // Each entry pairs a label with a deferred call. The lambdas run later in the loop, where
    // SCOPED_TRACE names the entry that failed.
    const struct {
        const char *name;
        std::function<void()> call;
    } calls[] = {
        {"read", [&] { section().loadCellValues(h, noTable, kYear); }},
        {"write", [&] { section().putCellValuesBatch({{4, 4, 1}}, h, noTable, kYear); }},
        {"replace", [&] { section().replaceCellValuesForTable({{QStringLiteral("4_4"), 1}}, h, noTable, kYear); }},
        {"clear", [&] { section().clearCellValuesForTable(h, noTable, kYear); }},
        {"summary: write to an unknown table", [&] { section().putSummaryCellValuesBatch({{4, 4, 1}}, 0, s, noTable, kYear); }},
        {"summary: write to an unknown report", [&] { section().putSummaryCellValuesBatch({{4, 4, 1}}, 0, noReport, t, kYear); }},
        {"summary: replace", [&] { section().replaceSummaryCellValuesForTable({{QStringLiteral("4_4"), 1}}, noReport, t, kYear); }},
        {"summary: clear an unknown table", [&] { section().clearSummaryCellValuesForTable(0, s, noTable, kYear); }},
        {"summary: clear an unknown report", [&] { section().clearSummaryCellValuesForTable(0, noReport, t, kYear); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refusedAsNotFound(c.call));
    }
    // The counts were taken before the calls, so a row added or removed by any refused call shows
    // here.
    EXPECT_EQ(count("data"), data);
    EXPECT_EQ(count("summary_data"), summary);
}

TEST_P(FormCellValuesContractTest, ClearsAnOrganisationsTable)
{
    section().clearCellValuesForTable(ids().orgNorthHospital, ids().tableF11_1000, kYear);
    EXPECT_TRUE(section().loadCellValues(ids().orgNorthHospital, ids().tableF11_1000, kYear).isEmpty());
    // The clear is bound to one table: the same organisation keeps both cells of its other table.
    EXPECT_EQ(section().loadCellValues(ids().orgNorthHospital, ids().tableF11_2000, kYear).size(), 2);
}

TEST_P(FormCellValuesContractTest, ManyOrganisationsAtOnceWhereTheStoreOffersThem)
{
    const qint64 t = ids().tableF11_1000;
    const QList<qint64> organisations{ids().orgNorthHospital, ids().orgSouthHospital, ids().orgNorthClinic};
    // The bulk read is optional. A store that does not offer it must say so with an AppError
    // instead of returning an empty map, which would look like organisations without data.
    if (!behaviour().readsManyOrganisationsAtOnce) {
        EXPECT_THROW(section().loadDataCellValuesForHospitals(organisations, t, kYear), AppError);
        return;
    }
    const QMap<qint64, CellValueMap> values = section().loadDataCellValuesForHospitals(organisations, t, kYear);
    // Three organisations are asked for and two come back: one without cells gets no entry at all.
    // QMap lists its keys in ascending order, whatever the order of the request.
    EXPECT_EQ(values.keys(), (QList<qint64>{ids().orgNorthHospital, ids().orgSouthHospital}));
    EXPECT_EQ(values.value(ids().orgNorthHospital), section().loadCellValues(ids().orgNorthHospital, t, kYear));
}

// A whole-number table takes no fraction by any write: the batch, the
// replacement and the summary's writes are refused whole, with the cell
// named, and nothing changes; a table of fractional figures takes them.
TEST_P(FormCellValuesContractTest, AWholeNumberTableRefusesFractionsByEveryWrite)
{
    const qint64 h = ids().orgNorthHospital;
    const qint64 s = ids().summaryReport;
    const qint64 t = ids().tableF11_1000; // two header rows: stored row 4 is row 1, stored column 4 is column 3
    const QString named = QStringLiteral("В этой таблице только целые числа: строка 1, графа 3: 18.5");
    const auto count = [&](const char *table) {
        return year().userData().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM ") + QLatin1String(table))[0].toInt(
            "n");
    };
    const int data = count("data");
    const int summary = count("summary_data");
    // Each write carries the exact message it must be refused with. When a batch holds several
    // fractions, the first is named and the total is added: 18.5 in 4_4 is named, -0.25 in 4_5
    // only raises the count to 2.
    const struct {
        const char *name;
        std::function<void()> call;
        QString message;
    } writes[] = {
        {"batch", [&] { section().putCellValuesBatch({{5, 5, 7}, {4, 4, 18.5}}, h, t, kYear); }, named},
        {"batch of two", [&] { section().putCellValuesBatch({{4, 4, 18.5}, {4, 5, -0.25}}, h, t, kYear); },
         named + QStringLiteral(" (дробных значений всего: 2)")},
        {"replacement", [&] {
             // The whole figure 2 for 5_5 is acceptable by itself, but it must not be written, nor
             // may the old cells be emptied, when 18.5 stands beside it.
             section().replaceCellValuesForTable({{QStringLiteral("4_4"), 18.5}, {QStringLiteral("5_5"), 2}}, h, t, kYear);
         }, named},
        {"summary batch", [&] { section().putSummaryCellValuesBatch({{4, 4, 18.5}}, 0, s, t, kYear); }, named},
        {"summary replacement",
         [&] { section().replaceSummaryCellValuesForTable({{QStringLiteral("4_4"), 18.5}}, s, t, kYear); }, named},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.name);
        try {
            w.call();
            // Reached only when the write did not throw; without this line a store that accepts
            // fractions would pass the loop unnoticed.
            ADD_FAILURE() << "written";
        } catch (const AppError &e) {
            EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
            EXPECT_EQ(e.message(), w.message);
        }
    }
    EXPECT_EQ(count("data"), data);
    EXPECT_EQ(count("summary_data"), summary);
    // Row counts do not show an overwritten value, so the cell itself is read too: it must still
    // hold 10, not 18.5.
    EXPECT_EQ(year().cell(h, t, 4, 4), 10);

    // Whole figures, and the rounding steps typing may leave, are taken.
    section().putCellValuesBatch({{4, 4, 19}, {4, 5, 7.0000000000001}}, h, t, kYear);
    // The batch turns 10 into 19. Its other figure, 7.0000000000001, lies about 1e-13 from 7 and
    // is taken as whole, while 18.5 was refused.
    EXPECT_EQ(year().cell(h, t, 4, 4), 19);
    // A table of fractional figures takes them on every road.
    const qint64 fractional = ids().tableF11_2000;
    // The same 18.5 that was refused above is stored here unchanged: the rule depends on the
    // table, not on the figure.
    section().putCellValuesBatch({{3, 3, 18.5}}, h, fractional, kYear);
    section().replaceSummaryCellValuesForTable({{QStringLiteral("3_3"), 0.25}}, s, fractional, kYear);
    EXPECT_EQ(year().cell(h, fractional, 3, 3), 18.5);
    EXPECT_EQ(section().loadSummaryCellValues(s, fractional, kYear), (CellValueMap{{QStringLiteral("3_3"), 0.25}}));
}
