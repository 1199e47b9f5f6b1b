// The summing of a summary report's forms and tables and their breakdowns
// (SummaryReportsRepository), beside the recalculation of calculated tables
// they share their figures with, over both stores.
#include "features/form_data_entry/form_data_entry_contract.h"

#include "features/calculated_forms/data/local_calculated_table_breakdown.h"
#include "features/summary_reports/data/calculated_table_breakdown.h"
#include "features/summary_reports/data/summary_reports_repository.h"

namespace {

// section() is the summary reports store; store() the form data store of
// the same year, for what a case sets up or checks through it.
class SummaryRecalculationContractTest : public StoreContractTest<FormDataEntryContract> {
protected:
    SummaryReportsRepository &section() { return stores->summaries(); }
    FormDataEntryRepository &store() { return stores->store(); }
    FixtureYear &year() { return stores->year(); }
    const FixtureYear::Ids &ids() { return stores->year().ids(); }

    static constexpr int kYear = 2025;
};

} // namespace

INSTANTIATE_STORE_CONTRACT(SummaryRecalculationContractTest);

TEST_P(SummaryRecalculationContractTest, SummaryRecalculationOfATableAndAForm)
{
    const qint64 s = ids().summaryReport;
    const qint64 t = ids().tableF11_1000;
    // The keys are row and column joined by an underscore, here two rows of three figures. Each
    // figure is a sum over the organisations: 4_4 is 18, from 10 and 8.
    const CellValueMap expected{{QStringLiteral("4_4"), 18}, {QStringLiteral("4_5"), 14}, {QStringLiteral("4_6"), 4},
                                {QStringLiteral("5_4"), 8},  {QStringLiteral("5_5"), 3},  {QStringLiteral("5_6"), 2}};
    // The call returns the figures it computed; the last check of this test reads the stored ones
    // and expects the same map.
    EXPECT_EQ(section().recalculateSummaryTable(s, t, kYear), expected);
    // Values that cancel leave no row.
    year().setCellAt(ids().orgNorthClinic, ids().tableF11_2000, 1, 2, -12.5);
    // The -12.5 set above brings the sum of one cell to zero, so only 4_3 with 11.25 is left in
    // the second table. A stored zero would appear as an extra key.
    section().recalculateSummaryForm(ids().formF11, s, kYear);
    EXPECT_EQ(store().loadSummaryCellValues(s, ids().tableF11_2000, kYear),
              (CellValueMap{{QStringLiteral("4_3"), 11.25}}));
    EXPECT_EQ(store().loadSummaryCellValues(s, t, kYear), expected);
}

// A summary report, table or form the year does not hold is refused as not
// found by every recalculation, and the report's figures stay as they were.
TEST_P(SummaryRecalculationContractTest, RecalculationsOfUnknownIdsAreNotFound)
{
    const qint64 s = ids().summaryReport;
    const qint64 t = ids().tableF11_1000;
    const qint64 f = ids().formF11;
    const qint64 unknown = 987654;
    // Gives the table real figures first; comparing an empty map before and after would prove
    // little.
    section().recalculateSummaryTable(s, t, kYear);
    const CellValueMap before = store().loadSummaryCellValues(s, t, kYear);
    // Each call has just one unknown id and is otherwise valid, so a refusal can only be due to
    // that id.
    const struct {
        const char *name;
        std::function<void()> call;
    } calls[] = {
        {"table of an unknown report", [&] { section().recalculateSummaryTable(unknown, t, kYear); }},
        {"unknown table", [&] { section().recalculateSummaryTable(s, unknown, kYear); }},
        {"form of an unknown report", [&] { section().recalculateSummaryForm(f, unknown, kYear); }},
        {"unknown form", [&] { section().recalculateSummaryForm(unknown, s, kYear); }},
    };
    for (const auto &c : calls) {
        // Names the case in the output, as all four share the one check below.
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refusedAsNotFound(c.call));
    }
    EXPECT_EQ(store().loadSummaryCellValues(s, t, kYear), before);
}

TEST_P(SummaryRecalculationContractTest, IncludedOrganisationsAreTheLeavesOfTheComposition)
{
    // Remotely through "/summary-reports/<id>/included-hospitals".
    const QList<SummaryIncludedHospital> included = section().loadSummaryIncludedHospitals(ids().summaryReport);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(included.size(), 3);
    EXPECT_EQ(included[0], (SummaryIncludedHospital{ids().orgNorthHospital, QStringLiteral("ЦРБ Северная")}));
}

TEST_P(SummaryRecalculationContractTest, BreakdownsOfSummaryCells)
{
    const qint64 s = ids().summaryReport;
    // The summed figures have to be there before they are broken down.
    section().recalculateSummaryTable(s, ids().tableF11_1000, kYear);
    auto cell = section().loadSummaryLpuBreakdown(0, 0, FormTableSummaryBreakdownKind::cell, s, ids().tableF11_1000, kYear);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->columnHeaders, (QStringList{QStringLiteral("Подразделение"), QStringLiteral("3")}));
    // Three organisations and the closing row Всего. The organisations' figures add up to that
    // row: 10, nothing and 8 make 18.
    ASSERT_EQ(cell->dataRows.size(), 4);
    EXPECT_EQ(cell->dataRows[0], (QStringList{QStringLiteral("ЦРБ Северная"), QStringLiteral("10")}));
    // In a summed table an organisation without a value has an empty text, not a zero.
    EXPECT_EQ(cell->dataRows[1], (QStringList{QStringLiteral("Поликлиника №1"), QString()}));
    EXPECT_EQ(cell->dataRows[3], (QStringList{QStringLiteral("Всего"), QStringLiteral("18")}));
    EXPECT_EQ(cell->title, QStringLiteral("Ф11 — (1000) — Всего: 1 — Число коек: всего"));

    const auto column =
        section().loadSummaryLpuBreakdown(1, 0, FormTableSummaryBreakdownKind::column, s, ids().tableF11_1000, kYear);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->columnHeaders.size(), 4);
    // This kind lists the three figures of row 1 side by side, so there are four headers with the
    // organisation's own. Больница Южная has 5, 1 and 1 of the sums 8, 3 and 2.
    EXPECT_EQ(column->dataRows[2], (QStringList{QStringLiteral("Больница Южная"), QStringLiteral("5"),
                                                QStringLiteral("1"), QStringLiteral("1")}));
    // Positions count from zero, so column 3 lies just past the last of three. Such a cell, like
    // the negative row below, gives no breakdown instead of an exception.
    EXPECT_FALSE(section().loadSummaryLpuBreakdown(0, 3, FormTableSummaryBreakdownKind::cell, s, ids().tableF11_1000,
                                                 kYear));
    EXPECT_FALSE(section().loadSummaryLpuBreakdown(-1, 0, FormTableSummaryBreakdownKind::row, s, ids().tableF11_1000,
                                                 kYear));

    // A calculated cell lists whom its conditions select, 0 for no value.
    const qint64 t = addCalculatedTable(year());
    // A calculated table is filled through the conditions store, not by the section's own
    // recalculation, and this comes before its breakdown is read.
    stores->conditions().recalculateCalculatedTable(false, s, t, kYear);
    const auto calculated = section().loadSummaryLpuBreakdown(0, 0, FormTableSummaryBreakdownKind::row, s, t, kYear);
    ASSERT_TRUE(calculated);
    ASSERT_EQ(calculated->dataRows.size(), 4);
    EXPECT_EQ(calculated->dataRows[0], (QStringList{QStringLiteral("ЦРБ Северная"), QStringLiteral("10"),
                                                    QStringLiteral("3")}));
    EXPECT_EQ(calculated->dataRows[1], (QStringList{QStringLiteral("Поликлиника №1"), QStringLiteral("0"),
                                                    QStringLiteral("0")}));
    EXPECT_EQ(calculated->dataRows[3], (QStringList{QStringLiteral("Всего"), QStringLiteral("18"), QStringLiteral("8")}));
}

// Where no feature answers the breakdown of calculated tables, asking one is
// refused (and nothing is made up); a summed table still breaks down.
TEST_P(SummaryRecalculationContractTest, ACalculatedBreakdownNobodyAnswersIsRefused)
{
    // The breakdown is registered for the whole process, so it is put back by a destructor, which
    // runs even if a check ends the test early; later tests need it.
    struct Restore {
        ~Restore() { registerCalculatedTableBreakdown(); }
    } restore;
    // An empty function leaves calculated tables without anyone to answer for them.
    setCalculatedTableBreakdown({});
    const qint64 s = ids().summaryReport;
    const qint64 t = addCalculatedTable(year());
    EXPECT_ANY_THROW(section().loadSummaryLpuBreakdown(0, 0, FormTableSummaryBreakdownKind::cell, s, t, kYear));
    EXPECT_TRUE(section().loadSummaryLpuBreakdown(0, 0, FormTableSummaryBreakdownKind::cell, s, ids().tableF11_1000,
                                                  kYear));
}

TEST_P(SummaryRecalculationContractTest, FailedRecalculationsLeaveTheStoredValues)
{
    const qint64 s = ids().summaryReport;
    const qint64 t1 = ids().tableF11_1000;
    // A write refused inside the transaction.
    year().userData().execute("CREATE TRIGGER refuse_summary BEFORE INSERT ON summary_data "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_ANY_THROW(section().recalculateSummaryTable(s, t1, kYear));
    EXPECT_ANY_THROW(section().recalculateSummaryForm(ids().formF11, s, kYear));
    // No recalculation succeeds in this test, so the 18 is the figure the year held from the
    // start. It is read straight from the database, past the stores.
    EXPECT_EQ(year().userData().rawQuery("SELECT data FROM summary_data WHERE table_id = ?", {t1})[0].toDouble("data"),
              18);
    year().userData().execute("DROP TRIGGER refuse_summary");
}
