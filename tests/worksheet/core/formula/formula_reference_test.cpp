/*
 * Checks the formula helpers on plain strings, with no worksheet behind them. The tokenizer finds
 * references and their offsets, and the inserter uses those tokens and a caret position to decide
 * what to replace or cycle. Tokens describe one exact text, so after an edit the text has to be
 * tokenized again before the next call. The adjuster is tested separately: it takes a formula and
 * a row and column shift and returns the rewritten formula.
 */
#include "worksheet/core/formula/formula_reference_adjuster.h"
#include "worksheet/core/formula/formula_reference_config.h"
#include "worksheet/core/formula/formula_reference_inserter.h"
#include "worksheet/core/formula/formula_tokenizer.h"

#include <gtest/gtest.h>

using namespace worksheet;

TEST(FormulaTokenizerTest, FindsReferencesWithCellsRangesAndColours)
{
    const auto tokens = FormulaTokenizer::tokenize(QStringLiteral("=SUM(A1:B3)*C2"));
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_EQ(tokens[0].text, QStringLiteral("A1:B3"));
    // Offsets count from zero and the end is exclusive: the equals sign is 0, "SUM(" takes 1 to 4,
    // and "A1:B3" fills 5 up to but not including 10.
    EXPECT_EQ(tokens[0].start, 5);
    EXPECT_EQ(tokens[0].end, 10);
    EXPECT_EQ(tokens[0].cell, CellCoordinate(0, 0));
    EXPECT_EQ(tokens[0].range, CellRange(0, 0, 2, 1));
    EXPECT_EQ(tokens[0].color, Argb(0xFF0070C0));
    EXPECT_EQ(tokens[1].text, QStringLiteral("C2"));
    EXPECT_FALSE(tokens[1].range.has_value());
    EXPECT_EQ(tokens[1].color, Argb(0xFFFF0000));
    EXPECT_EQ(tokens[0].toString(), QStringLiteral("FormulaToken(A1:B3, 5..10)"));
}

TEST(FormulaTokenizerTest, PrefixesQuotesAndOddMatches)
{
    // A column has at most three letters, so "ABCD1" yields BCD1: 2*676 + 3*26 + 4 = 1434, or 1433
    // counted from zero. Closed quotes hide their content, but an unclosed quote hides nothing.
    // Row 0 is no reference, so A0 gives no token.
    struct Case {
        const char *formula;
        QStringList texts;
        std::vector<CellCoordinate> cells;
    } cases[] = {
        {"=Sheet1!A1+'My sheet'!$B$2", {"Sheet1!A1", "'My sheet'!$B$2"}, {{0, 0}, {1, 1}}},
        {"=ABCD1", {"BCD1"}, {{0, 1433}}},
        {"=\"A1\"&B1", {"B1"}, {{0, 1}}},
        {"=\"A1&B1", {"A1", "B1"}, {{0, 0}, {0, 1}}},
        {"=A0+b2", {"b2"}, {{1, 1}}},
        {"=SUM(C3:ZZZ0)", {"C3:ZZZ0"}, {{2, 2}}},
        {"", {}, {}},
        {"plain text", {}, {}},
    };
    for (const Case &c : cases) {
        const auto tokens = FormulaTokenizer::tokenize(QString::fromUtf8(c.formula));
        QStringList texts;
        std::vector<CellCoordinate> cells;
        for (const auto &token : tokens) {
            texts << token.text;
            cells.push_back(token.cell);
        }
        EXPECT_EQ(texts, c.texts) << c.formula;
        EXPECT_EQ(cells, c.cells) << c.formula;
    }
    const auto partial = FormulaTokenizer::tokenize(QStringLiteral("=SUM(C3:ZZZ0)"));
    ASSERT_EQ(partial.size(), 1);
    // ZZZ0 names no cell, so the token keeps its full text and its first cell but has no range.
    EXPECT_FALSE(partial[0].range.has_value());
}

TEST(FormulaTokenizerTest, SeventhReferenceTakesTheFirstColourAgain)
{
    const auto tokens = FormulaTokenizer::tokenize(QStringLiteral("=A1+A2+A3+A4+A5+A6+A7"));
    ASSERT_EQ(tokens.size(), 7);
    // There are six colours, given out by position in the formula, so the token at index 6 gets
    // the colour of index 0.
    const Argb expected[] = {0xFF0070C0, 0xFFFF0000, 0xFF7030A0, 0xFF00B050, 0xFFFFC000, 0xFF00B0F0, 0xFF0070C0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(tokens[i].color, expected[i]) << i;
}

TEST(FormulaReferenceAdjusterTest, ShiftsRelativePartsOnly)
{
    // Rows come before columns. Moving by 2 and 1 turns A1 into B3, A$1 into B$1 and $A1 into $A3,
    // while $B$1 stays. A move off the sheet replaces the whole reference, sheet name and range
    // included. References are written anew, so even a zero shift turns b2 into B2, while quoted
    // text and A0 stay untouched.
    struct Case {
        const char *formula;
        int rows;
        int columns;
        const char *expected;
    } cases[] = {
        {"=A1+$B$1+A$1+$A1", 2, 1, "=B3+$B$1+B$1+$A3"},
        {"=A1", -1, 0, "=#REF!"},
        {"=Sheet1!A1:B2", 0, -1, "=#REF!"},
        {"=Sheet1! A1", 1, 0, "=Sheet1!A2"},
        {"=b2", 0, 0, "=B2"},
        {"=SUM(A1:B2)&\"A1\"", 1, 1, "=SUM(B2:C3)&\"A1\""},
        {"=$A$1", -5, -5, "=$A$1"},
        {"=A1048577", 1, 0, "=#REF!"},
        {"=XFE1", 0, 1, "=#REF!"},
        {"=XFD1", 0, 1, "=XFE1"},
        {"=A0+C3", 1, 0, "=A0+C4"},
        {"", 3, 3, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(defaultFormulaReferenceAdjuster(QString::fromUtf8(c.formula), c.rows, c.columns), QString::fromUtf8(c.expected))
            << c.formula;
}

TEST(FormulaReferenceInserterTest, InsertingReplacesTheReferenceAtTheCaret)
{
    QString text = QStringLiteral("=A1+");
    FormulaEdit edit = FormulaReferenceInserter::insertCellRef(CellCoordinate(2, 2), int(text.size()), text,
                                                               FormulaTokenizer::tokenize(text));
    // The edit holds the new caret and then the text. C3 is inserted at 4, so the caret lands
    // behind it at 6.
    EXPECT_EQ(edit, (FormulaEdit{6, QStringLiteral("=A1+C3")}));
    // The caret now touches the end of C3, so B2 replaces it instead of being appended.
    edit = FormulaReferenceInserter::insertCellRef(CellCoordinate(1, 1), edit.caret, edit.text, FormulaTokenizer::tokenize(edit.text));
    EXPECT_EQ(edit, (FormulaEdit{6, QStringLiteral("=A1+B2")}));
    // The corners may come in any order: (3,2) and (0,0) are written as A1:C4, and the caret moves
    // to 4 + 5 = 9.
    edit = FormulaReferenceInserter::insertRangeRef(CellCoordinate(3, 2), CellCoordinate(0, 0), edit.caret, edit.text,
                                                    FormulaTokenizer::tokenize(edit.text));
    EXPECT_EQ(edit, (FormulaEdit{9, QStringLiteral("=A1+A1:C4")}));
    edit = FormulaReferenceInserter::insertCellRef(CellCoordinate(0, 0), 1, QStringLiteral("=+5"), {});
    EXPECT_EQ(edit, (FormulaEdit{3, QStringLiteral("=A1+5")}));
}

TEST(FormulaReferenceInserterTest, F4CyclesTheReferenceUnderTheCaret)
{
    const QString text = QStringLiteral("=A1+B2");
    const auto tokens = FormulaTokenizer::tokenize(text);
    // Caret 5 is inside B2, so A1 is left alone. The longer $B$2 starts at 4 and puts the caret at
    // 8.
    auto edit = FormulaReferenceInserter::cycleAbsoluteRelative(5, text, tokens);
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(*edit, (FormulaEdit{8, QStringLiteral("=A1+$B$2")}));
    EXPECT_FALSE(FormulaReferenceInserter::cycleAbsoluteRelative(0, text, tokens).has_value());

    QStringList seen;
    QString current = QStringLiteral("=A1");
    for (int press = 0; press < 4; ++press) {
        // Caret 1 is the very start of the reference and still counts as being on it. Each press
        // needs fresh tokens because the dollar signs change the offsets.
        const auto next = FormulaReferenceInserter::cycleAbsoluteRelative(1, current, FormulaTokenizer::tokenize(current));
        ASSERT_TRUE(next.has_value());
        current = next->text;
        seen << current;
    }
    EXPECT_EQ(seen, (QStringList{"=$A$1", "=A$1", "=$A1", "=A1"}));

    const QString range = QStringLiteral("=SUM(Sheet1! $A1:B$2)");
    // Each end of a range takes its own next step: $A1 becomes A1 and B$2 becomes $B2. The blank
    // after the sheet name is dropped, so the 13 new characters from offset 5 end at 18.
    const auto cycled = FormulaReferenceInserter::cycleAbsoluteRelative(8, range, FormulaTokenizer::tokenize(range));
    ASSERT_TRUE(cycled.has_value());
    EXPECT_EQ(cycled->text, QStringLiteral("=SUM(Sheet1!A1:$B2)"));
    EXPECT_EQ(cycled->caret, 18);

    const QString broken = QStringLiteral("=C3:ZZZ0");
    // The caret is on a token here, but its second end is no cell, so there is nothing to cycle.
    EXPECT_FALSE(FormulaReferenceInserter::cycleAbsoluteRelative(2, broken, FormulaTokenizer::tokenize(broken)).has_value());
}

TEST(FormulaReferenceConfigTest, Defaults)
{
    const FormulaReferenceConfig &config = FormulaReferenceConfig::defaults();
    EXPECT_TRUE(config.isFormulaMode(QStringLiteral("=1")));
    // The equals sign must be the very first character; a leading blank is enough to make it
    // ordinary text.
    EXPECT_FALSE(config.isFormulaMode(QStringLiteral(" =1")));
    EXPECT_EQ(config.cellToRef(CellCoordinate(2, 1)), QStringLiteral("B3"));
    EXPECT_EQ(config.rangeToRef(CellRange(0, 0, 3, 2)), QStringLiteral("A1:C4"));
    EXPECT_EQ(config.rangeToRef(CellRange(0, 0, 0, 0)), QStringLiteral("A1:A1"));
    EXPECT_EQ(config.tokenize(QStringLiteral("=A1")).size(), 1);
}
