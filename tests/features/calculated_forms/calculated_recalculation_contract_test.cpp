// The contract of the recalculation of calculated forms and tables, over
// both stores.
#include "calculation_conditions_contract.h"

namespace {

class CalculatedRecalculationContractTest : public CalculationConditionsContractTest {};

} // namespace

INSTANTIATE_STORE_CONTRACT(CalculatedRecalculationContractTest);

TEST_P(CalculatedRecalculationContractTest, CalculatedTablesWithTheirConditions)
{
    const qint64 t = addCalculatedTable(year());
    const CellValueMap expected{{QStringLiteral("3_3"), 18}, {QStringLiteral("3_4"), 1}, {QStringLiteral("4_3"), 8},
                                {QStringLiteral("4_4"), 3}};
    EXPECT_EQ(section().recalculateCalculatedTable(false, ids().summaryReport, t, kYear), expected);
    const qint64 form = year().main().rawQuery("SELECT form_id FROM form_tables WHERE id = ?", {t})[0].toInt("form_id");
    year().setSummaryCell(ids().summaryReport, t, 3, 3, 0.5);
    section().recalculateCalculatedForm(form, true, ids().summaryReport, kYear);
    EXPECT_EQ(store().loadSummaryCellValues(ids().summaryReport, t, kYear), expected);
}

// A summary report, table or form the year does not hold is refused as not
// found by every recalculation, and the report's figures stay as they were.
TEST_P(CalculatedRecalculationContractTest, RecalculationsOfUnknownIdsAreNotFound)
{
    const qint64 s = ids().summaryReport;
    const qint64 t = ids().tableF11_1000;
    const qint64 unknown = 987654;
    year().setSummaryCell(s, t, 4, 4, 18);
    const CellValueMap before = store().loadSummaryCellValues(s, t, kYear);
    const struct {
        const char *name;
        std::function<void()> call;
    } calls[] = {
        {"calculated: unknown table", [&] { section().recalculateCalculatedTable(false, s, unknown, kYear); }},
        {"calculated: unknown report", [&] { section().recalculateCalculatedTable(false, unknown, t, kYear); }},
        {"calculated: unknown form", [&] { section().recalculateCalculatedForm(unknown, false, s, kYear, {}); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refusedAsNotFound(c.call));
    }
    EXPECT_EQ(store().loadSummaryCellValues(s, t, kYear), before);
}

TEST_P(CalculatedRecalculationContractTest, FailedRecalculationsLeaveTheStoredValues)
{
    const qint64 s = ids().summaryReport;
    // A computation that fails (an operand that is no number) before the write.
    const qint64 t = addCalculatedTable(year());
    year().setSummaryCell(s, t, 3, 3, 42);
    year().addCalculationCondition(t, 1, 1, QStringLiteral("cnt"), QString(), QStringLiteral("Ф11Т[1000]СТР1ГР3>1,2,3"));
    EXPECT_ANY_THROW(section().recalculateCalculatedTable(false, s, t, kYear));
    EXPECT_EQ(year().userData().rawQuery("SELECT data FROM summary_data WHERE table_id = ?", {t})[0].toDouble("data"),
              42);
}
