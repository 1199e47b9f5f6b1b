// The contract of TableFormulaBundleStore: what the control checks and the formula evaluators read, over both
// stores.
#include "form_data_entry_contract.h"

#include "shared/services/formula/table_formula_bundle_store.h"

namespace {

// The template argument picks the section that section() returns, here the formula bundles, while
// stores, ids() and year() come from the base fixture.
class TableFormulaBundleContractTest : public FormDataEntrySectionContractTest<TableFormulaBundleStore> {};

} // namespace

INSTANTIATE_STORE_CONTRACT(TableFormulaBundleContractTest);

TEST_P(TableFormulaBundleContractTest, FormLevelCheckOverLoadedBundles)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    OrderedTableFormulaBundles bundles;
    // An empty entry is skipped here and not reported, so the size check after the loop is what
    // fails when a table has no bundle.
    for (qint64 t : {ids().tableF11_1000, ids().tableF11_2000})
        if (const auto entry = section().loadTableFormulaBundleEntry(ids().orgSouthHospital, t, kYear))
            bundles.insert(entry->bundleKey, entry->bundle);
    ASSERT_EQ(bundles.bundles.size(), 2);
    EXPECT_TRUE(bundles.bundles.contains(QStringLiteral("Ф11|1000")));
    // An unknown table is an ordinary empty result, not an exception.
    EXPECT_FALSE(section().loadTableFormulaBundleEntry(ids().orgSouthHospital, 999999, kYear));

    // The rule is checked for column 3 and for column 4. Column 3 holds and leaves no entry; in
    // column 4 row 1 is 5 while rows 2 and 3 add up to 2. The result is a section header followed
    // by that one violation, hence a size of 2.
    const QList<ReportControlRule> rules = {
        {1, QStringLiteral("Ф11"), QStringLiteral("(1000)"), QStringLiteral("СТР1"), QStringLiteral("СТР2+СТР3"),
         QStringLiteral("="), QStringLiteral("ГР[3..4]"), QStringLiteral("Строка 1")},
    };
    const QList<FormTableControlViolation> violations =
        ReportControlEvaluator().evaluate(bundles, QStringLiteral("Ф11"), QStringLiteral("(1000)"), rules);
    ASSERT_EQ(violations.size(), 2);
    EXPECT_TRUE(violations[0].isSectionHeader);
    EXPECT_EQ(violations[0].comment, QStringLiteral("Ф11т(1000)"));
    EXPECT_EQ(violations[1].cycleLabel, QStringLiteral("ГР4Ф11т(1000)"));
    EXPECT_EQ(violations[1].digitsRaw(), QStringLiteral("5=2"));
}

TEST_P(TableFormulaBundleContractTest, ManyTablesReadAtOnceAsTheSingleReadsGiveThem)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    const qint64 north = ids().orgNorthHospital;
    const qint64 s = ids().summaryReport;
    const qint64 t1 = ids().tableF11_1000;
    const qint64 t2 = ids().tableF11_2000;
    // Another report id's summary values and another year's values stay out.
    year().userData().execute("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", "
                              "\"row\", data) VALUES (?, 1, ?, ?, 9, 9, 77)",
                              {s, kYear, t1});
    year().userData().execute("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                              "VALUES (?, ?, ?, 9, 9, 55)",
                              {north, kYear - 1, t2});
    // The unknown id and the second t2 must vanish and the rest keep the order asked: t2, 999999,
    // t1, t2 gives t2, t1.
    const QList<qint64> asked = {t2, 999999, t1, t2};
    // Builds the expected list from single reads in that same order. The generic parameter lets it
    // take the organisation reader and the summary reader alike.
    const auto singles = [&](const auto &readOne) {
        QList<TableFormulaBundleEntry> out;
        for (qint64 t : {t2, t1})
            if (const auto entry = readOne(t))
                out.append(*entry);
        return out;
    };

    const QList<TableFormulaBundleEntry> organisation = section().loadTableFormulaBundleEntries(north, asked, kYear);
    ASSERT_EQ(organisation.size(), 2);
    EXPECT_EQ(organisation[0].bundleKey, QStringLiteral("Ф11|2000"));
    EXPECT_FALSE(organisation[0].bundle.values.isEmpty());
    EXPECT_EQ(organisation,
              singles([&](qint64 t) { return section().loadTableFormulaBundleEntry(north, t, kYear); }));

    const QList<TableFormulaBundleEntry> summary = section().loadSummaryTableFormulaBundleEntries(s, asked, kYear);
    ASSERT_EQ(summary.size(), 2);
    // The whole map is compared, so the 77 stored at row 9, column 9 under another report id would
    // show up as a second value.
    EXPECT_EQ(summary[1].bundle.values, (FormulaCellValues{{QStringLiteral("4_4"), 18}}));
    EXPECT_EQ(summary, singles([&](qint64 t) { return section().loadSummaryTableFormulaBundleEntry(s, t, kYear); }));

    EXPECT_TRUE(section().loadTableFormulaBundleEntries(north, {}, kYear).isEmpty());
    EXPECT_TRUE(section().loadTableFormulaBundleEntries(north, {999999}, kYear).isEmpty());
    // Unknown tables just shorten the list, but an unknown summary report is refused outright,
    // even though two of the asked tables exist.
    EXPECT_TRUE(refusedAsNotFound([&] { section().loadSummaryTableFormulaBundleEntries(987654, asked, kYear); }));
}
