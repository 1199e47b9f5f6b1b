/*
 * Pins down the building blocks that control checks rest on: arithmetic over text, relations
 * between two numbers, number formatting, cell keys and the table of cell values. The cases are
 * literal inputs with exact expected results, so a change in operator order, rounding or key
 * syntax shows up here. Malformed input is expected to come back as std::nullopt, a failing
 * relation or a zero cell, depending on the helper. The tests share no state and can run in any
 * order.
 */
#include "shared/domain/formula_cell_table.h"
#include "shared/domain/formula_side_arithmetic.h"

#include "shared/domain/cell_index_mapping.h"
#include "shared/domain/control_relation.h"
#include "shared/services/formula/formula_test_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FormulaSideArithmeticTest, ComputesInTheLegacyOrder)
{
    // In "8/2*2" the product 2*2 is taken first, then 8/4 gives 2.00. Subtraction must not wait
    // for addition: "2-5+1" would otherwise become 2-6. A lone number keeps its text ("12"), while
    // an operation or a group formats it to two decimals ("(-5)" gives "-5.00"). Division by zero
    // counts as 0.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"8/2*2", "2.00"},        // "*" runs before "/"
        {"12+3", "15.00"},
        {"7/0", "0.00"},
        {"10-2-3", "5.00"},
        {"2-5+1", "-2.00"},        // a result keeps its sign as one operand
        {"1/3*3", "0.11"},         // 3*3 first, then 1/9 rounded
        {"1/3+1/3", "0.66"},       // each result rounded to hundredths
        {"(12)*2", "24.00"},
        {"2*(0-5)", "-10.00"},
        {"((1+2)*(3+4))", "21.00"},
        {"12", "12"},
        {"-5+3", "-2.00"},
        {"(-5)", "-5.00"},
        {"1+-2", "-1.00"},
        {"3*-5", std::nullopt},    // an operator without its right operand
        {"1++2", std::nullopt},
        {"5)", std::nullopt},
        {"12+ВПТ", std::nullopt},
        {"1e308*10", std::nullopt}, // not finite
        {"", ""},
    };
    // The whole optional is compared, so the empty text's empty result stays distinct from
    // std::nullopt for a malformed one.
    for (const auto &[text, result] : cases)
        EXPECT_EQ(formula_arithmetic::compute(text), result) << text.toStdString();

    // An operand that is not a number leaves its operator in the text.
    EXPECT_EQ(formula_arithmetic::evaluate(u"abc*2"), std::nullopt);
    EXPECT_EQ(formula_arithmetic::evaluate(u"(5+3"), std::nullopt);
    EXPECT_EQ(formula_arithmetic::evaluate(u"1e5"), 1e5);
    // A comma is read as the decimal separator.
    EXPECT_EQ(formula_arithmetic::evaluate(u"2,5*2"), 5.0);
    EXPECT_EQ(formula_arithmetic::readNumber(u"1.2.3"), std::nullopt);
}

TEST(FormulaSideArithmeticTest, TakesEachAddedValueAsOneOperand)
{
    // Operands are kept apart from the joined text, so a negative value needs no parentheses: 5
    // minus -3 is 8.
    formula_arithmetic::SideValueText text;
    text.addOperand("5");
    text.addSymbol(QLatin1Char('-'));
    text.addOperand("-3");
    EXPECT_EQ(text.text(), QStringLiteral("5--3"));
    EXPECT_EQ(text.evaluate(), 8.0);

    // As plain text this would have the form of "3*-5", which compute() rejects; added as operands
    // it gives -8.
    formula_arithmetic::SideValueText product;
    product.addOperand("4");
    product.addSymbol(QLatin1Char('*'));
    product.addOperand("-2");
    EXPECT_EQ(product.evaluate(), -8.0);
}

TEST(ControlRelationTest, TestsRelationsWithTolerance)
{
    struct Case {
        const char *relation;
        double left;
        double right;
        bool fails;
    };
    // A difference of 1e-10 counts as equal, so "=" holds and "<>" fails, while 0.001 is a real
    // difference. Spaces around the relation are ignored. An unknown or empty relation fails even
    // for equal numbers.
    const Case cases[] = {
        {"=", 1, 1 + 1e-10, false}, {"=", 1, 1.001, true},  {" = ", 2, 2, false}, {"<>", 1, 1 + 1e-10, true},
        {"<>", 1, 2, false},        {">", 2, 1, false},     {">", 1, 1, true},    {">=", 1, 1, false},
        {"<", 1, 2, false},         {"<", 2, 2, true},      {"<=", 2, 2, false},  {"<=", 3, 2, true},
        {"==", 1, 1, true},         {"", 1, 1, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(controlRelationFails(QString::fromUtf8(c.relation), c.left, c.right), c.fails) << c.relation;
    // NaN must fail "<>" as well as "=", otherwise a side without a usable value could pass a
    // control.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(controlRelationFails("=", nan, nan));
    EXPECT_TRUE(controlRelationFails("<>", nan, 1));
}

TEST(ControlRelationTest, FormatsDigits)
{
    EXPECT_EQ(formatControlNumber(true, 10.5), QStringLiteral("10.50"));
    EXPECT_EQ(formatControlNumber(true, 10), QStringLiteral("10"));
    // 0.125 and 2.5 are exact in binary, so these are true ties, and they round away from zero;
    // rounding half to even would give 0.12 and 2.
    EXPECT_EQ(formatControlNumber(true, 0.125), QStringLiteral("0.13"));
    EXPECT_EQ(formatControlNumber(false, 2.5), QStringLiteral("3"));
    EXPECT_EQ(formatControlNumber(false, -2.5), QStringLiteral("-3"));
}

TEST(CellIndexMappingTest, ReadsHighlightKeysBack)
{
    EXPECT_EQ(controlHighlightCellKey(4, 2), QStringLiteral("4_c2"));
    // The key holds the row first, the indices hold the column first: "4_c2" reads back as {2, 4}.
    EXPECT_EQ(dataGridIndicesFromControlHighlightKey("4_c2"), (DataGridIndices{2, 4}));
    // Zero indices are a valid cell, so a bad key has to give std::nullopt rather than {0, 0}.
    EXPECT_EQ(dataGridIndicesFromControlHighlightKey("0_c0"), (DataGridIndices{0, 0}));
    for (const char *bad : {"_c2", "4_c", "-1_c2", "4c2", "4_c-1", "a_c1", ""})
        EXPECT_EQ(dataGridIndicesFromControlHighlightKey(QString::fromUtf8(bad)), std::nullopt) << bad;
}

} // namespace

TEST(FormulaSideArithmeticTest, NestingBeyondTheBoundIsMalformed)
{
    const auto nested = [](int levels, const QString &inner) {
        return QString(levels, QLatin1Char('(')) + inner + QString(levels, QLatin1Char(')'));
    };
    // 1000 levels are the deepest accepted nesting; one more makes the whole text malformed.
    EXPECT_EQ(formula_arithmetic::compute(nested(1000, QStringLiteral("2+3"))), QStringLiteral("5.00"));
    EXPECT_EQ(formula_arithmetic::compute(nested(1001, QStringLiteral("2+3"))), std::nullopt);
    EXPECT_EQ(formula_arithmetic::compute(nested(40000, QStringLiteral("2+3"))), std::nullopt);
    // Many groups side by side are no nesting: «(1)+(1)+…» of 20,000 groups.
    QString wide;
    for (int i = 0; i < 20000; ++i)
        wide += i ? QStringLiteral("+(1)") : QStringLiteral("(1)");
    EXPECT_EQ(formula_arithmetic::compute(wide), QStringLiteral("20000.00"));
    // Groups keep their place among the four passes, and an unclosed one
    // stays a plain character.
    EXPECT_EQ(formula_arithmetic::compute(QStringLiteral("2*(3+4)-(1)")), QStringLiteral("13.00"));
    EXPECT_EQ(formula_arithmetic::evaluate(QStringLiteral("2+(3")), std::nullopt);
}


TEST(FormulaCellTableTest, ReadsStoredKeysAndIgnoresOthers)
{
    // Keys are "<column>_<row>" in plain decimal. If "04_5" or "4_5_6" were read leniently, its 9
    // could replace the 1.5 of "4_5".
    const FormulaCellValues values{{"4_5", 1.5}, {"0_1", 2}, {"04_5", 9}, {"4_", 9}, {"_5", 9}, {"4_5_6", 9},
                                   {"1234567890_1", 9}, {"x_1", 9}, {"99_99", 9}};
    const FormulaCellTable table(values, 10, 10);
    EXPECT_EQ(table.at(4, 5), 1.5);
    EXPECT_EQ(table.at(0, 1), 2);
    EXPECT_EQ(table.at(99, 99), 0); // outside the table
    // A copy must own its values: setting a cell in it leaves the source table at 1.5.
    FormulaCellTable edited = table;
    edited.set(4, 5, 7);
    EXPECT_EQ(edited.at(4, 5), 7);
    EXPECT_EQ(table.at(4, 5), 1.5);
    // A table too large for an array keeps its values all the same.
    const FormulaCellTable huge(values, 100000, 100000);
    EXPECT_EQ(huge.at(4, 5), 1.5);
    // The same "99_99" entry that read as 0 in the 10 by 10 table lies inside this one.
    EXPECT_EQ(huge.at(99, 99), 9);
}
