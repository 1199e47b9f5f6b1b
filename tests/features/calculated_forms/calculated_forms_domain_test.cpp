// The records and the calculator of calculated forms: the texts of a
// condition's types, the net formula of a cell, and the condition language
// over the fixture's organisations.
#include "features/calculated_forms/data/calculated_condition_record.h"
#include "features/calculated_forms/data/local_get_net_table_calculator.h"
#include "core/utils/app_error.h"
#include "support/fixture_year.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

// Pins how the types text is read. The star is recognised with spaces around it or a comma after
// it, ids are read with or without brackets, and a part that is not a number is dropped, so "3 ,x,
// 7" still gives 3 and 7.
TEST(CalculatedConditionRecordTest, TypesTexts)
{
    CalculatedConditionRecord r;
    for (const char *all : {"*", " * ", "*,"}) {
        r.types = QString::fromLatin1(all);
        EXPECT_TRUE(r.typesAll()) << all;
    }
    for (const char *notAll : {"", "[1]"}) {
        r.types = QString::fromLatin1(notAll);
        EXPECT_FALSE(r.typesAll()) << notAll;
    }
    for (const char *text : {"[3,7]", "3,7", "3, 7,", "3 ,x, 7"}) {
        r.types = QString::fromLatin1(text);
        EXPECT_EQ(r.parseTypeIds(), (QList<qint64>{3, 7})) << text;
    }
    // A star yields no ids, just as an empty pair of brackets does. The id list alone therefore
    // cannot tell "every type" from "no type", and typesAll() has to be asked as well.
    for (const char *none : {"*", "", "[]"}) {
        r.types = QString::fromLatin1(none);
        EXPECT_TRUE(r.parseTypeIds().isEmpty()) << none;
    }
    // A quoted entry affects its neighbour too: the 3 next to the opening bracket is lost and only
    // 4 is kept, although "[3,7]" above keeps both of its ends.
    r.types = QStringLiteral("[3,4,\"x\"]");
    EXPECT_EQ(r.parseTypeIds(), (QList<qint64>{4}));
    // Encoding sorts the ids, so one set of types gives one text whatever order it was collected
    // in.
    EXPECT_EQ(CalculatedConditionRecord::encodeTypeIds({7, 3, 5}), QStringLiteral("[3,5,7]"));
    EXPECT_EQ(calculatedAggregationTypeFromDb(QStringLiteral("cnt")), CalculatedAggregationType::cnt);
    // "avg" is not an aggregation code of its own here; it falls back to sum and raises no error.
    EXPECT_EQ(calculatedAggregationTypeFromDb(QStringLiteral("avg")), CalculatedAggregationType::sum);
}

// The number passed first fills the gap a template leaves: with true as the last argument it
// supplies a missing row, with false a missing column. A template that is just a star becomes the
// number itself.
TEST(GetNetTableCalculatorTest, ComposesTheNetFormula)
{
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(5, QStringLiteral("*"), QString(), true), QStringLiteral("5"));
    // The star after СТР takes the third argument, which gives row 2; the number 5 is not used.
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(5, QStringLiteral("Ф1Т1СТР*ГР3"), QStringLiteral("2"), true),
              QStringLiteral("Ф1Т1СТР2ГР3"));
    // The row is inserted between the table and the column, not appended at the end of the
    // reference.
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(2, QStringLiteral("Ф1Т[1]ГР[4]"), QString(), true),
              QStringLiteral("Ф1Т[1]СТР[2]ГР[4]"));
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(3, QStringLiteral("Ф1Т[1]СТР[2]"), QString(), false),
              QStringLiteral("Ф1Т[1]СТР[2]ГР[3]"));
    // The template already names row 2, so neither the number 3 nor the third argument changes it.
    EXPECT_EQ(GetNetTableCalculator::composeNetFormula(3, QStringLiteral("Ф1Т[1]СТР[2]"), QStringLiteral("Ф2Т2"), true),
              QStringLiteral("Ф1Т[1]СТР[2]"));
    // The brackets must hold something: a range with a list passes, while an empty pair or a text
    // without brackets does not.
    EXPECT_TRUE(GetNetTableCalculator::looksLikeIndexList(QStringLiteral("СТР[1..3,5]")));
    EXPECT_FALSE(GetNetTableCalculator::looksLikeIndexList(QStringLiteral("СТР[]")));
    EXPECT_FALSE(GetNetTableCalculator::looksLikeIndexList(QStringLiteral("Ф1")));
}

// The condition language over the fixture's organisations: ЦРБ Северная has
// 10 in row 1 of column 3 of Ф11 (1000), Больница Южная 8, the clinic none.
class CalculatorConditionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        year.emplace(FixtureYear::create(dir.filePath(QStringLiteral("2025"))));
        const qint64 form = year->addForm(QStringLiteral("Ф98"), QStringLiteral("Расчёт"), 3, true);
        table = year->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), 1, 1, 3, 3);
        const auto &ids = year->ids();
        // Each entry is an organisation, its type and the flag that a condition with country = 1
        // asks for. The clinic and the southern hospital carry the flag, so such a condition
        // leaves 2 of the 3.
        participants = {{ids.orgNorthHospital, ids.typeHospitals, false},
                        {ids.orgNorthClinic, ids.typeClinics, true},
                        {ids.orgSouthHospital, ids.typeChildHospitals, true}};
    }

    // The cell (0, 0) counts the organisations its condition selects.
    double count(const QString &conditionText, const QString &types = QStringLiteral("*"), bool country = false)
    {
        // The previous condition has to go first, or repeated calls within one test would leave
        // several conditions for the same cell.
        year->main().execute("DELETE FROM calculation_conditions WHERE table_id = ?", {table});
        year->main().execute("INSERT INTO calculation_conditions (table_id, row_index, column_index, calc_type, "
                             "condition_text, types, country) VALUES (?, 0, 0, 'cnt', ?, ?, ?)",
                             {table, conditionText, types, country ? 1 : 0});
        GetNetTableCalculator calculator(year->main(), year->userData());
        // Keys are column_row with each index shifted by 3, so cell (0, 0) is "3_3". With the
        // default 0, a cell that has no result reads the same as a count of nobody.
        return calculator.calculateTable({}, false, table, participants, 2025).value(QStringLiteral("3_3"), 0);
    }

    QTemporaryDir dir;
    // Declared after the directory, so the year is destroyed before its files are removed. It is
    // optional because SetUp creates it.
    std::optional<FixtureYear> year;
    qint64 table = 0;
    QList<NetHospital> participants;
};

// The clinic, which has no stored value, is matched by =0 but not by <>10, <=8 or <9, although a 0
// would satisfy all three. Row 2 holds 6 and 8 for the two hospitals, so the case that asks for
// СТР2ГР3=0 finds nobody.
TEST_F(CalculatorConditionsTest, ComparisonsThroughTheFixedOperatorTable)
{
    const struct {
        const char *condition;
        double selected;
    } cases[] = {
        {"", 3},
        {"Ф11Т(1000)СТР1ГР3>0", 2},
        {"Ф11Т[1000]СТР1ГР3>9", 1},
        {"Ф11Т[1000]СТР1ГР3>=8", 2},
        {"Ф11Т1000СТР1ГР3>=8", 0},             // a bare table number is no table token
        {"Ф11Т(1000)СТР1ГР3==10", 1},
        {"Ф11Т(1000)СТР1ГР3<>10", 1},
        {"Ф11Т(1000)СТР1ГР3<=8", 1},
        {"Ф11Т(1000)СТР1ГР3=0", 1},            // no stored value: the clinic
        {"9<Ф11Т(1000)СТР1ГР3", 1},             // prefix: 9 < value
        {"abc<Ф11Т(1000)СТР1ГР3", 2},           // a prefix of letters is ignored
        {"Ф11Т(1000)СТР1ГР3>x", 0},             // a bad suffix selects nobody
        {"Ф11Т(1000)СТР1ГР3=<5", 0},            // an operator outside the table selects nobody
        {"Ф11Т(1000)СТР1ГР3><5", 0},
        {"5=>Ф11Т(1000)СТР1ГР3", 0},
        {"Ф11Т(1000)СТР1ГР3>0;DROP", 0},
        {"Ф11Т(1000)СТР1ГР3>9 OR Ф11Т(1000)СТР1ГР3<9", 2},
        {"Ф11Т(1000)СТР1ГР3>0 AND Ф11Т(1000)СТР2ГР3=0", 0},
        {"(Ф11Т(1000)СТР1ГР3>9 OR Ф11Т(1000)СТР2ГР3>7) AND Ф11Т(1000)СТР1ГР4>4", 1},
        {"Ф11Т(1000)СТР1ГР3>0 AND  AND Ф11Т(1000)СТР1ГР3<9", 1}, // an empty piece is neutral
        {"Ф77Т(1000)СТР1ГР3>0", 0},             // no such form
        {"Ф11Т(1000)СТР1ГР3>0 and Ф11Т(1000)СТР1ГР3<9", 1},     // keywords in any case
    };
    for (const auto &c : cases)
        EXPECT_EQ(count(QString::fromUtf8(c.condition)), c.selected) << c.condition;
    // A list or a range on the right-hand side is an error for the caller, unlike >x above, which
    // simply selects nobody.
    EXPECT_THROW(count(QStringLiteral("Ф11Т(1000)СТР1ГР3>1,2,3")), AppError);
    EXPECT_THROW(count(QStringLiteral("Ф11Т(1000)СТР1ГР3>1..2")), AppError);
}

TEST_F(CalculatorConditionsTest, TypesAndCountryFlags)
{
    const QString hospitals = QString::number(year->ids().typeHospitals);
    EXPECT_EQ(count(QString(), QStringLiteral("[") + hospitals + QStringLiteral("]")), 2); // descendants included
    EXPECT_EQ(count(QString(), QStringLiteral("[]")), 0);
    EXPECT_EQ(count(QString(), QString()), 0);
    EXPECT_EQ(count(QString(), QStringLiteral("*"), true), 2);
    // The filters combine: the flag leaves the clinic and the southern hospital, and of these only
    // the hospital has a value above 0.
    EXPECT_EQ(count(QStringLiteral("Ф11Т(1000)СТР1ГР3>0"), QStringLiteral("*"), true), 1);
}

TEST_F(CalculatorConditionsTest, SumsWithCoefficientAverageAndRounding)
{
    // Row index 4 and column index 0 give the key "3_7" by the same shift of 3. Each call replaces
    // the table's conditions, so every expectation below sees exactly one.
    auto value = [&](qint64 koeff, bool average, bool round, const QString &formula) {
        year->main().execute("DELETE FROM calculation_conditions WHERE table_id = ?", {table});
        year->main().execute("INSERT INTO calculation_conditions (table_id, row_index, column_index, calc_type, "
                             "formula, koeff, average) VALUES (?, 4, 0, 'sum', ?, ?, ?)",
                             {table, formula, koeff, average ? 1 : 0});
        GetNetTableCalculator calculator(year->main(), year->userData());
        return calculator.calculateTable({}, round, table, participants, 2025).value(QStringLiteral("3_7"), 0);
    };
    const QString sum = QStringLiteral("Ф11Т(1000)СТР1ГР3+Ф11Т(1000)СТР2ГР3"); // 10+8 + 6+8 = 32
    EXPECT_EQ(value(1, false, false, sum), 32);
    // A coefficient of 0 acts like 1 and leaves the sum undivided.
    EXPECT_EQ(value(0, false, false, sum), 32);
    // 32 / 3 is about 10.67, which rounds to 11.
    EXPECT_EQ(value(3, false, true, sum), 11);
    // The average divides by all three participants, including the clinic that adds nothing to the
    // sum.
    EXPECT_EQ(value(1, true, false, sum), 32.0 / 3);
    EXPECT_EQ(value(1, false, false, QStringLiteral("Ф11Т(1000)СТР1ГР3-Ф11Т(1000)СТР2ГР3")), 4);
    EXPECT_EQ(value(1000, false, true, QStringLiteral("*")), 5); // the row's own number, unrounded, undivided
    EXPECT_EQ(value(1, false, false, QStringLiteral("Ф11Т(1000)СТР1ГР3+7")), 18); // a number among references is 0
}

// Four conditions that name only a row cross two that name only a column, with -1 marking the open
// side, so 4 x 2 = 8 cells are calculated.
TEST_F(CalculatorConditionsTest, RowByColumnPairsSumOverOneGroupedRead)
{
    const qint64 form = year->addForm(QStringLiteral("Ф97"), QStringLiteral("Расчёт"), 4, true);
    const qint64 t = year->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), 1, 1, 3, 5);
    for (int r = 0; r < 4; ++r)
        year->addCalculationCondition(t, r, -1, QStringLiteral("sum"), QString());
    year->addCalculationCondition(t, -1, 0, QStringLiteral("sum"), QStringLiteral("Ф11Т(1000)ГР[3]+Ф11Т(1000)ГР[4]"));
    // For the first row the range ГР[3..4] gives 18 + 8 = 26, and the subtracted reference takes
    // nothing off.
    year->addCalculationCondition(t, -1, 1, QStringLiteral("sum"), QStringLiteral("Ф11Т(1000)ГР[3..4]-Ф11Т(1000)ГР[4]"));
    GetNetTableCalculator calculator(year->main(), year->userData());
    // The map gets six entries for the eight cells: the fourth row, whose keys would end in _6,
    // does not appear in it.
    const CellValueMap values = calculator.calculateTable({}, false, t, participants, 2025);
    // The leading row goes into the template's first reference only, so the
    // second reference of each template names no row and sums to 0.
    EXPECT_EQ(values, (CellValueMap{{QStringLiteral("3_3"), 18}, {QStringLiteral("3_4"), 14}, {QStringLiteral("3_5"), 4},
                                    {QStringLiteral("4_3"), 26}, {QStringLiteral("4_4"), 17}, {QStringLiteral("4_5"), 6}}));
    // Eight cells, sixteen sums, read by a few statements.
    EXPECT_LT(calculator.statementsRun(), 16);
}
