/*
 * Pins down how the parser cuts formula text into operands, reads form, table, rows and columns
 * from each, and writes missing context back into them. Splitting and list expansion come first,
 * since the later steps, such as preparing a formula for a check or finding a common cycle, work
 * operand by operand on expanded lists. Malformed or oversized input is expected to come back
 * unchanged or read as absent, not to throw. The parser is a shared instance reached through a
 * const reference, so the tests need no fixture.
 */
#include "shared/services/formula/formula_parser_service.h"

#include "shared/services/formula/formula_test_print.h"

#include <gtest/gtest.h>

namespace {

const FormulaParserService &P() { return FormulaParserService::instance(); }

TEST(FormulaParserServiceTest, SplitsAtTopLevelOperatorsOnly)
{
    struct Case {
        QString expression;
        QStringList parts;
    };
    // Operators keep the blanks around them, so joining the parts gives back the input. A minus at
    // the start or after another operator is a sign and stays with its operand: "-СТР1ГР3*-2" has
    // one operator, the star. Signs inside brackets, parentheses or quotes do not split, and an x
    // between digits multiplies.
    const Case cases[] = {
        {"Т[1000]СТР1ГР3 + СТР2ГР3", {"Т[1000]СТР1ГР3", " + ", "СТР2ГР3"}},
        {"-СТР1ГР3*-2", {"-СТР1ГР3", "*", "-2"}},
        {"(СТР1+СТР2)ГР3/2", {"(СТР1+СТР2)ГР3", "/", "2"}},
        {"Т[1-2]", {"Т[1-2]"}},
        {"\"a+b\"+1", {"\"a+b\"", "+", "1"}},
        {"1x2", {"1", "x", "2"}},
        {"1 -2", {"1", " -", "2"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(P().splitExpressionByOperators(c.expression), c.parts) << c.expression.toStdString();
}

TEST(FormulaParserServiceTest, ReadsRowsAndColumnsOfAnOperand)
{
    struct Case {
        QString operand;
        QString rows;
        QString cols;
    };
    // Ranges come back written out, a descending one in its own order. Where a marker occurs twice
    // the first one counts, so "СТР[2]" at the end is ignored. A list that is unclosed, too long
    // or holds another marker reads as empty, yet the other axis is still read:
    // "СТР[1..2000000000]ГР3" keeps column 3.
    const Case cases[] = {
        {"СТР[1..3]ГР[9..7]", "1,2,3", "9,8,7"},
        {"СТР5", "5", ""},
        {"СТР 5", "5", ""},
        {"стр[2]гр[4]", "2", "4"},
        {"СТР[1,ГР2]", "", "2"},
        {"СТР[1..3", "", ""},
        {"СТР[1]ГР[3]СТР[2]", "1", "3"},
        {"Ф11Т[1000]СТР1,2ГР3", "1,2", "3"},
        {"СТР[1..2000000000]ГР3", "", "3"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(P().extractRowsFromPart(c.operand), c.rows) << c.operand.toStdString();
        EXPECT_EQ(P().extractColsFromPart(c.operand), c.cols) << c.operand.toStdString();
    }
}

TEST(FormulaParserServiceTest, FirstMarkerWinsForFormAndTable)
{
    struct Case {
        QString operand;
        std::optional<QString> form;
        std::optional<QString> table;
    };
    // The form name runs on to the next Т, so without a table marker "Ф11СТР1ГР3" yields "Ф11С",
    // taking the first letter of the row marker. The form keeps its case, while the table letter
    // is upper-cased. A table token ends at the first matching closing sign, which leaves
    // "Т((1000)" from the doubled parentheses.
    const Case cases[] = {
        {"Ф11Т[1000]СТР1ГР3", "Ф11", "Т[1000]"},
        {"Ф11Т(1000)СТР1ГР3", "Ф11", "Т(1000)"},
        {"Ф11СТР1ГР3", "Ф11С", std::nullopt},
        {"Т[(1000)]", std::nullopt, "Т[(1000)]"},
        {"Т((1000))", std::nullopt, "Т((1000)"},
        {"фТ[1]", std::nullopt, "Т[1]"},
        {"ф12т[5]", "ф12", "Т[5]"},
        {"Т[]", std::nullopt, std::nullopt},
        {"  ", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const FormulaPartContext ctx = P().extractFormAndTableFromPart(c.operand);
        EXPECT_EQ(ctx.formToken, c.form) << c.operand.toStdString();
        EXPECT_EQ(ctx.tableToken, c.table) << c.operand.toStdString();
    }
    // Here the four readings come together: the outer blanks go, the table keeps its brackets, and
    // the row range is already expanded.
    const ParsedFormulaReference parsed = P().parseFormulaOperand(" Ф11Т[1000]СТР[1..2]ГР3 ");
    EXPECT_EQ(parsed, (ParsedFormulaReference{"Ф11", "Т[1000]", "1,2", "3"}));
}

TEST(FormulaParserServiceTest, ExpandsLists)
{
    // Text without a usable range is returned as written, inner blanks and empty items included.
    // Once a range is expanded the list is built anew, so "1..3," loses its empty last item.
    const std::pair<QString, QString> cases[] = {
        {"1,3..5,9..7", "1,3,4,5,9,8,7"}, {"2..2", "2"},   {"1..3,", "1,2,3"}, {"1, 2", "1, 2"},
        {"a..b", "a..b"},                 {"5..1", "5,4,3,2,1"}, {"1..1", "1"}, {"1,,2", "1,,2"},
        {" 3 .. 5 ", "3,4,5"},            {"", ""},
        // Bounded: a list of more than 100,000 items reads as absent.
        {"1..2000000000", ""},            {"1..100001", ""}, {"1..60000,1..60000", ""},
    };
    for (const auto &[spec, expanded] : cases)
        EXPECT_EQ(P().expandListSpec(spec), expanded) << spec.toStdString();
    // The limit itself is still allowed: 100,000 items are parted by 99,999 commas.
    EXPECT_EQ(P().expandListSpec("1..100000").count(QLatin1Char(',')), 99999);
}

TEST(FormulaParserServiceTest, RecognisesPlainNumbers)
{
    EXPECT_TRUE(P().isPlainNumeric(u"12"));
    EXPECT_TRUE(P().isPlainNumeric(u"0.5"));
    // Only digits and points are looked at, so a true result does not promise that the text
    // converts to a number.
    EXPECT_TRUE(P().isPlainNumeric(u"1.2.3"));
    EXPECT_FALSE(P().isPlainNumeric(u"-1"));
    EXPECT_FALSE(P().isPlainNumeric(u"1,5"));
    EXPECT_FALSE(P().isPlainNumeric(u""));
}

TEST(FormulaParserServiceTest, RewritesTableParenthesesAndBracketsBareLists)
{
    // One outer pair of parentheses is exchanged and an inner pair survives as part of the name.
    // Without a closing parenthesis nothing changes, and a Latin t is no table marker.
    const std::pair<QString, QString> tables[] = {
        {"т((1000))СТР1", "Т[(1000)]СТР1"},
        {"Т(1000", "Т(1000"},
        {"Ф11Т(1000)СТР1+Т(2000)ГР2", "Ф11Т[1000]СТР1+Т[2000]ГР2"},
        {"СТР1", "СТР1"},
        {"t(1000)", "t(1000)"},
    };
    for (const auto &[in, out] : tables)
        EXPECT_EQ(P().normalizeTableParenthesesToBrackets(in), out) << in.toStdString();

    // Only a list directly after the marker is bracketed, and its case is kept. What does not
    // belong to the list stays outside: the comma before "ГР3", and the ".5" of "СТР1.5", because
    // a single point makes no range. The two adjacent literals in that case form one string.
    const std::pair<QString, QString> lists[] = {
        {"СТР1,2", "СТР[1,2]"},     {"ГР3..5", "ГР[3..5]"},
        {"Т[1000]СТР1,2,ГР3", "Т[1000]СТР[1,2],ГР[3]"},
        {"СТР 1", "СТР 1"},         {"СТР[1]", "СТР[1]"},
        {"СТР5", "СТР[5]"},         {"стр1гр2", "стр[1]гр[2]"},
        {"СТР1.5", "СТР[1]"".5"},   {"СТР1..", "СТР[1].."},
        {"", ""},
    };
    for (const auto &[in, out] : lists)
        EXPECT_EQ(P().normalizeRowColBracketForm(in), out) << in.toStdString();
}

TEST(FormulaParserServiceTest, ParsesCycleFields)
{
    struct Case {
        QString text;
        FormulaCycleAxis axis;
        QString indices;
    };
    // The axis comes from the marker alone, so it is known even when the list is missing or too
    // long. Without a marker the indices are dropped as well, as "1..5" shows.
    const Case cases[] = {
        {"1..5", FormulaCycleAxis::unknown, ""},
        {"ГР", FormulaCycleAxis::cols, ""},
        {"стр[1..3]", FormulaCycleAxis::rows, "1,2,3"},
        {"СТР1,2", FormulaCycleAxis::rows, "1,2"},
        {" ГР[3..4] ", FormulaCycleAxis::cols, "3,4"},
        {"", FormulaCycleAxis::unknown, ""},
        {"СТР[1..2000000000]", FormulaCycleAxis::rows, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(P().parseCycleText(c.text), (ParsedCycleSpec{c.axis, c.indices})) << c.text.toStdString();
}

TEST(FormulaParserServiceTest, GivesOperandsTheirInheritedContext)
{
    struct Case {
        QString expression;
        FormulaControlType type;
        QString form;
        QString table;
        QString prepared;
    };
    // Context is put before each operand that lacks it, and a table or form named by an earlier
    // operand replaces the control's own: after "Т[2000]СТР1ГР3" the next operand gets Т[2000],
    // not (1000). An intra-table control needs both form and table, otherwise the text stays.
    // Plain numbers and inter-form controls are left as they are. A parenthesised sum followed by
    // a column is one operand and gets one prefix, whereas full operands inside parentheses each
    // get their own.
    const Case cases[] = {
        {"СТР1ГР3+СТР2ГР3", FormulaControlType::intraTable, "Ф11", "(1000)",
         "Ф11Т(1000)СТР1ГР3+Ф11Т(1000)СТР2ГР3"},
        {"Т[1000]СТР1ГР4-Т[2000]СТР1ГР4", FormulaControlType::interTable, "Ф11", "",
         "Ф11Т[1000]СТР1ГР4-Ф11Т[2000]СТР1ГР4"},
        {"Т[2000]СТР1ГР3+СТР2ГР3", FormulaControlType::intraTable, "Ф11", "(1000)",
         "Ф11Т[2000]СТР1ГР3+Ф11Т[2000]СТР2ГР3"},
        {"0", FormulaControlType::intraTable, "Ф11", "(1000)", "0"},
        {"12.5", FormulaControlType::interTable, "Ф11", "", "12.5"},
        {"СТР1ГР3", FormulaControlType::intraTable, "", "(1000)", "СТР1ГР3"},
        {"СТР1ГР3", FormulaControlType::intraTable, "Ф11", "", "СТР1ГР3"},
        {"СТР1ГР3*2", FormulaControlType::intraTable, "Ф11", "[1000]", "Ф11Т[1000]СТР1ГР3*2"},
        {"(СТР1+СТР2)ГР3", FormulaControlType::intraTable, "Ф11", "(1000)", "Ф11Т(1000)(СТР1+СТР2)ГР3"},
        {"(СТР1ГР3+СТР2ГР3)", FormulaControlType::intraTable, "Ф11", "(1000)",
         "(Ф11Т(1000)СТР1ГР3+Ф11Т(1000)СТР2ГР3)"},
        {"Ф12Т[1]СТР1ГР3 + Т[2]СТР1ГР3", FormulaControlType::interForm, "Ф11", "", "Ф12Т[1]СТР1ГР3 + Т[2]СТР1ГР3"},
        {"Ф12Т[1]СТР1ГР3+Т[2]СТР1ГР3", FormulaControlType::interTable, "Ф11", "", "Ф12Т[1]СТР1ГР3+Ф12Т[2]СТР1ГР3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(P().prepareFormulaForCheck(c.expression, c.type, c.form, c.table), c.prepared)
            << c.expression.toStdString();
}

// Formula text comes from controls, exchange files and the decode route: a
// hostile nesting must not exhaust the stack. Beyond 1,000 levels the text
// is malformed and stays as it is.
TEST(FormulaParserServiceTest, DeepNestingIsLeftAsWritten)
{
    const auto nested = [](int levels) {
        return QString(levels, QLatin1Char('(')) + QStringLiteral("СТР1ГР3") + QString(levels, QLatin1Char(')'));
    };
    const QString deep = nested(30000);
    // Form and table are both given, so only the depth can be what keeps the prefix away; the call
    // with three levels below is the counterpart.
    EXPECT_EQ(P().prepareFormulaForCheck(deep, FormulaControlType::intraTable, "Ф11", "(1000)"), deep);
    EXPECT_EQ(P().prepareFormulaForCheck(nested(3), FormulaControlType::intraTable, "Ф11", "(1000)"),
              QStringLiteral("(((Ф11Т(1000)СТР1ГР3)))"));
    // The deepest level counts, not the number of pairs: three pairs here, but never more than two
    // open at once.
    EXPECT_EQ(FormulaParserService::nestingDepth(QStringLiteral("(a)((b))")), 2);
}

TEST(FormulaParserServiceTest, PutsACycleIntoTheFirstOperandOnly)
{
    struct Case {
        QString formula;
        QString cycle;
        QString result;
    };
    // A marker of the cycle's axis is replaced. If it is missing, rows go in before the column
    // marker and columns after the row marker, which keeps the order table, rows, columns. An
    // operand with neither marker, or a cycle without an axis, leaves the formula unchanged.
    const Case cases[] = {
        {"Ф11Т[1000]ГР[3]+Ф11Т[1000]ГР[4]", "СТР[1..5]", "Ф11Т[1000]СТР[1..5]ГР[3]+Ф11Т[1000]ГР[4]"},
        {"Т[1]СТР[1]ГР[3]+Т[1]СТР[2]ГР[3]", "СТР[7]", "Т[1]СТР[7]ГР[3]+Т[1]СТР[2]ГР[3]"},
        {"Т[1]СТР[1]ГР[3]", "ГР[5]", "Т[1]СТР[1]ГР[5]"},
        {"Т[1]СТР[1]", "ГР[5]", "Т[1]СТР[1]ГР[5]"},
        {"Т[1]СТР[1", "ГР[5]", "Т[1]СТР[ГР[5]1"},
        {"Т[1]СТР[1", "СТР[5]", "Т[1]СТР[1"},
        {"Т[1]", "СТР[5]", "Т[1]"},
        {"Т[1]ГР[1]", "1..5", "Т[1]ГР[1]"},
        {"Т[1]ГР[1]", " ", "Т[1]ГР[1]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(P().applyCycleToFormula(c.formula, c.cycle), c.result) << c.formula.toStdString();
}

TEST(FormulaParserServiceTest, FindsTheCycleCommonToBothSides)
{
    // Lists are compared after expansion, so "СТР[1..3]" and "СТР1,2,3" agree.
    EXPECT_EQ(P().extractCommonCycleFromExpressions("СТР[1..3]", "СТР1,2,3+СТР[1..3]"),
              (ParsedCycleSpec{FormulaCycleAxis::rows, "1,2,3"}));
    // The factor 2 does not stand in the way, but a side made only of a number, like "0" below,
    // has no list to share.
    EXPECT_EQ(P().extractCommonCycleFromExpressions("ГР[4]*2", "ГР4"), (ParsedCycleSpec{FormulaCycleAxis::cols, "4"}));
    // Operands that name both axes give no common cycle, even when the two sides are identical.
    EXPECT_EQ(P().extractCommonCycleFromExpressions("СТР[1..3]ГР4", "СТР[1..3]ГР4"), std::nullopt);
    EXPECT_EQ(P().extractCommonCycleFromExpressions("СТР[1..3]", "0"), std::nullopt);
    EXPECT_EQ(P().extractCommonCycleFromExpressions("СТР[1..3]", "СТР[1..2]"), std::nullopt);
    EXPECT_EQ(P().extractCommonCycleFromExpressions("СТР[1]", "ГР[1]"), std::nullopt);
}

TEST(FormulaParserServiceTest, CollectsRowsAndColumnsOfAFormula)
{
    EXPECT_EQ(P().extractRowsAndColsFromFormula("СТР1ГР3+СТР[2..3]ГР4", ""), (FormulaRowsCols{"1,2,3", "3,4"}));
    // The cycle replaces the indices of its own axis, so columns 3,3 become 5,6. The other axis is
    // strung together operand by operand with its duplicates, hence rows "1,1".
    EXPECT_EQ(P().extractRowsAndColsFromFormula("СТР1ГР3+СТР1ГР3", "ГР[5..6]"), (FormulaRowsCols{"1,1", "5,6"}));
    EXPECT_EQ(P().extractRowsAndColsFromFormula("ГР3", "СТР[1..2]"), (FormulaRowsCols{"1,2", "3"}));
    // An empty formula yields nothing, even though the cycle names a row.
    EXPECT_EQ(P().extractRowsAndColsFromFormula("", "СТР[1]"), (FormulaRowsCols{}));
}

} // namespace
