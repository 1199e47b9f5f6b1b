/*
 * Checks the arithmetic over cells taken from several tables at once. Tables are held in a map
 * under "form|table" keys; a context built from that map and the control's own form and table
 * finds the table for each operand, and the side is then evaluated or written out with its values.
 * A missing table, a cell outside the grid or unusable text gives nullopt, not zero. The name
 * lookup helpers that supply alternative spellings are checked at the end.
 */
#include "shared/services/formula/multi_table_formula_evaluator.h"

#include "shared/services/formula/form_table_name_lookup.h"
#include "shared/services/formula/formula_test_print.h"

#include <gtest/gtest.h>

namespace {

// Tables with 2 header rows, grid columns up to 5 and 4 data rows; the cell
// of grid column M and data row N is stored under "<M+1>_<2+N+1>".
TableFormulaBundle bundle(std::initializer_list<std::pair<std::pair<int, int>, double>> cells, bool floatType = false)
{
    TableFormulaBundle b;
    b.layout = {2, 5, 6, floatType};
    // Data row 1 of column 3 is stored under "4_4": 3 + 1, and 2 header rows + 1 + 1.
    for (const auto &[cell, value] : cells)
        b.values.insert(QString::number(cell.first + 1) + '_' + QString::number(2 + cell.second + 1), value);
    return b;
}

class MultiTableFormulaEvaluatorTest : public ::testing::Test {
protected:
    // Operands that name no form or table fall back to Ф11 and (1000); the cycle item supplies a
    // row or column the side leaves out.
    std::optional<double> eval(const QString &side, const QString &cycleItem = {}) const
    {
        return evaluator.evaluatePreparedSide(side, cycleItem,
                                              MultiTableFormulaEvaluator::buildContext(bundles, "Ф11", "(1000)"));
    }

    MultiTableFormulaEvaluator evaluator;
    TableFormulaBundleMap bundles{
        {"Ф11|1000", bundle({{{3, 1}, 10}, {{1, 1}, 4}, {{3, 2}, -3}})},
        {"Ф11|2000", bundle({{{3, 1}, 25.5}}, true)},
    };
};

TEST_F(MultiTableFormulaEvaluatorTest, ReadsTheTableEachOperandNames)
{
    struct Case {
        QString side;
        QString cycleItem;
        std::optional<double> value;
    };
    // An unset cell inside the grid counts as 0, but row 5 or column 0 lies outside and makes the
    // whole side nullopt. A range is summed before it is multiplied: (10 - 3) * 2 is 14. A sign
    // may follow a plus but not a star, division by zero gives 0, and 8/2*2 is 2 because the
    // product is worked out first.
    const Case cases[] = {
        {"Ф11Т[2000]СТР1ГР3-Ф11Т[1000]СТР1ГР3", "", 15.5},
        // A form that is not loaded falls back to the control's own form.
        {"Ф12Т[1000]СТР1ГР3", "", 10},
        {"Т[1000]СТР1", "", std::nullopt},
        {"Т[1000]СТР1", "ГР3", 10},
        {"Т[1000]", "СТР2", std::nullopt},
        // The side-title column is readable here.
        {"СТР1ГР1", "", 4},
        {"СТР1ГР2", "", 0},
        {"СТР1ГР0", "", std::nullopt},
        {"СТР5ГР3", "", std::nullopt},
        {"Т[3000]СТР1ГР3", "", std::nullopt},
        {"СТР1ГР3-СТР2ГР3", "", 13},
        {"-5+3", "", -2},
        {"(-5)", "", -5},
        {"1+-2", "", -1},
        {"3*-5", "", std::nullopt},
        {"1++2", "", std::nullopt},
        {"8/2*2", "", 2},
        {"СТР1ГР3/0", "", 0},
        {"СТР[1..2]ГР3*2", "", 14},
        {"ВПТ+1", "", std::nullopt},
        {"СТР[1..2000000000]ГР3", "", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.side, c.cycleItem), c.value) << c.side.toStdString() << " " << c.cycleItem.toStdString();
}

TEST_F(MultiTableFormulaEvaluatorTest, FindsBundlesThroughFormCandidates)
{
    // The key lacks the letter Ф, and Ф99 has no table here, so Ф11 can be found only through its
    // alternative spelling "11".
    const TableFormulaBundleMap short_{{"11|1000", bundle({{{3, 1}, 7}})}};
    const auto ctx = MultiTableFormulaEvaluator::buildContext(short_, "Ф99", "1000");
    EXPECT_EQ(evaluator.evaluatePreparedSide("Ф11Т[1000]СТР1ГР3", {}, ctx), 7.0);
    EXPECT_NE(ctx.pickBundle("ф11", "[1000]"), nullptr);
    EXPECT_EQ(ctx.pickBundle("Ф11", "2000"), nullptr);
    EXPECT_EQ(MultiTableFormulaEvaluator::buildContext(short_, "", "").pickBundle("", ""), nullptr);
}

TEST_F(MultiTableFormulaEvaluatorTest, GivesValueTextsAndReducesThem)
{
    // The table's type decides the format: plain "10" from the first, two decimals from the one
    // marked as float.
    EXPECT_EQ(evaluator.substitutePreparedSide(bundles, {}, "Ф11", "(1000)", "СТР1ГР3+Т[2000]СТР1ГР3"),
              QStringLiteral("10+25.50"));
    EXPECT_EQ(evaluator.substitutePreparedSide(bundles, {}, "Ф11", "(1000)", "СТР1ГР9"), std::nullopt);
    EXPECT_EQ(evaluator.reduceArithmeticExpression("12+3"), QStringLiteral("15.00"));
    EXPECT_EQ(evaluator.reduceArithmeticExpression("12+ВПТ"), std::nullopt);
    // Empty input is a valid empty result, unlike the nullopt for text that cannot be calculated.
    EXPECT_EQ(evaluator.reduceArithmeticExpression(""), QString());
}

TEST(MultiTableTableKeyTest, NormalisesTableKeys)
{
    // Round brackets come off before square ones, one pair each, so "([1000])" loses both but
    // "[(1000)]" keeps the inner pair. A lone "(" is no pair and stays.
    const std::pair<QString, QString> cases[] = {
        {"(1000)", "1000"}, {"[1000]", "1000"}, {"([1000])", "1000"}, {"[(1000)]", "(1000)"}, {" 1000 ", "1000"},
        {"(", "("},         {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(MultiTableFormulaEvaluator::normalizeTableKeyForBundle(in), out) << in.toStdString();
}

TEST(FormTableNameLookupTest, GivesCandidates)
{
    // The name as typed, upper-cased, comes first, followed by the spelling with the Ф removed or
    // added. A bare "Ф" has nothing left after removal, so a second one is added.
    EXPECT_EQ(formNameLookupCandidates("ф11"), (QStringList{"Ф11", "11"}));
    EXPECT_EQ(formNameLookupCandidates(" 11 "), (QStringList{"11", "Ф11"}));
    EXPECT_EQ(formNameLookupCandidates("Ф"), (QStringList{"Ф", "ФФ"}));
    EXPECT_EQ(formNameLookupCandidates("  "), QStringList{});
    for (const QString name : {"Т[1000]", "т(1000)", "(1000)", "1000", " [[1000]] "})
        EXPECT_EQ(tableNameLookupCandidates(name), (QStringList{"(1000)", "1000"})) << name.toStdString();
    EXPECT_EQ(tableNameLookupCandidates("Т[]"), QStringList{});
    EXPECT_EQ(sqlInPlaceholders(0), QString());
    EXPECT_EQ(sqlInPlaceholders(1), QStringLiteral("?"));
    EXPECT_EQ(sqlInPlaceholders(3), QStringLiteral("?, ?, ?"));
}

} // namespace
