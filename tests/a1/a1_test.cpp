/*
 * Pins down the arithmetic and the limits of A1 cell references: zero-based vectors become letters
 * and digits, text is parsed back, and what lies outside the limits is refused. Construction
 * reports a bad part by throwing AppError, whose exact text is compared, while tryParse answers
 * with an empty optional. The column and row limits are inclusive on the zero-based index, so the
 * last accepted cell is XFE1048577, and several tests sit on both sides of that edge.
 */
#include "a1/a1.h"
#include "a1/a1_notation.h"
#include "a1/a1_tools.h"
#include "core/utils/app_error.h"

#include <gtest/gtest.h>

using a1::A1;
using a1::A1Tools;

namespace {

// Returns a marker text when nothing is thrown, so a missing error shows up as a text mismatch in
// the caller's comparison. Exceptions other than AppError pass through and fail the test by
// themselves.
QString errorText(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(A1Test, FromVectorWritesLettersDigitsAndMarks)
{
    // Both indices count from zero: 0 to 25 are A to Z, 26 is AA, so 27 gives AB, and row 9 is
    // written as 10. The two flags put the dollar mark before the column and before the row.
    EXPECT_EQ(A1::fromVector(27, 9, true, true).toString(), QStringLiteral("$AB$10"));
    EXPECT_EQ(A1::fromVector(0, 0).toString(), QStringLiteral("A1"));
    EXPECT_EQ(A1::fromVector(2, 9, false, true).toString(), QStringLiteral("C$10"));
    // Index 16384 itself is still accepted; it is one past XFD, which is 16383.
    EXPECT_EQ(A1::fromVector(16384, 0).letters(), QStringLiteral("XFE"));
    EXPECT_EQ(A1::fromVector(0, 1048576).digits(), 1048577);
}

TEST(A1Test, LimitErrorsNameTheFailingPart)
{
    EXPECT_EQ(errorText([] { A1::fromVector(0, 1048577); }), QStringLiteral("row must be no greater than 1048576"));
    EXPECT_EQ(errorText([] { A1::fromVector(16385, 0); }), QStringLiteral("column must be no greater than 16384"));
    EXPECT_EQ(errorText([] { A1::fromVector(-1, 0); }), QStringLiteral("column -1 must be positive"));
    EXPECT_EQ(errorText([] { A1::fromVector(0, -3); }), QStringLiteral("row -3 must be positive"));
    // The constructor takes the written row, counted from one, but the message names the
    // zero-based index: 0 becomes -1.
    EXPECT_EQ(errorText([] { A1(QStringLiteral("A"), 0); }), QStringLiteral("row -1 must be positive"));
    EXPECT_EQ(errorText([] { A1(QStringLiteral("XFF"), 1); }), QStringLiteral("column must be no greater than 16384"));
    // The row is checked before the column.
    EXPECT_EQ(errorText([] { A1(QStringLiteral("XFF"), 0); }), QStringLiteral("row -1 must be positive"));
    EXPECT_EQ(errorText([] { A1Tools::a1Letters(-4); }), QStringLiteral("column -4 must be positive"));
}

TEST(A1Test, TryParseAcceptsOnlyWholeReferencesWithinLimits)
{
    // Lower case is accepted and comes out as capitals. A zero row, a leading zero, an inner space
    // and anything after the digits are refused. The two long entries hold numbers too large for
    // 64 bits, which must give no result and not wrap round into the valid range.
    struct Case {
        const char *text;
        const char *expected; // nullptr: none
    } cases[] = {
        {"A1", "A1"},         {"a1", "A1"},     {"$a$1", "$A$1"},       {"C$10", "C$10"},  {"$AA7", "$AA7"},
        {"XFE1048577", "XFE1048577"},           {"XFF1", nullptr},      {"A1048578", nullptr},
        {"A0", nullptr},      {"A01", nullptr}, {"1A", nullptr},        {"A 1", nullptr},  {"A1B", nullptr},
        {"", nullptr},        {"$1", nullptr},  {"A$", nullptr},        {"A99999999999999999999", nullptr},
        {"AAAAAAAAAAAAAAAAAAAA1", nullptr},
    };
    for (const Case &c : cases) {
        const auto parsed = A1::tryParse(QString::fromLatin1(c.text));
        if (!c.expected) {
            EXPECT_FALSE(parsed.has_value()) << c.text;
        } else {
            // ASSERT stops here because the next check dereferences the optional.
            ASSERT_TRUE(parsed.has_value()) << c.text;
            EXPECT_EQ(parsed->toString(), QString::fromLatin1(c.expected)) << c.text;
        }
    }
}

TEST(A1Test, EqualityIgnoresMarksAndOrderingIsColumnFirst)
{
    const A1 absolute(QStringLiteral("A"), 1, true, true);
    const A1 relative(QStringLiteral("A"), 1);
    EXPECT_EQ(absolute, relative);
    // Equal references must hash equally, or a QHash or QSet would keep $A$1 and A1 as two keys.
    EXPECT_EQ(qHash(absolute), qHash(relative));
    EXPECT_GT(A1::tryParse(u"B1")->compareTo(*A1::tryParse(u"A9")), 0);
    // Rows compare as numbers; compared as text, A10 would come before A2.
    EXPECT_LT(A1::tryParse(u"A2")->compareTo(*A1::tryParse(u"A10")), 0);
    EXPECT_EQ(A1::tryParse(u"C3")->compareTo(*A1::tryParse(u"$C$3")), 0);
}

TEST(A1Test, LettersAndColumnIndexAreInverse)
{
    EXPECT_EQ(A1::tryParse(u"Z1")->column(), 25);
    EXPECT_EQ(A1::tryParse(u"AA1")->column(), 26);
    EXPECT_EQ(A1Tools::a1Letters(701), QStringLiteral("ZZ"));
    EXPECT_EQ(A1Tools::a1Letters(702), QStringLiteral("AAA"));
    EXPECT_EQ(A1Tools::a1Letters(16383), QStringLiteral("XFD"));
    // Runs up to and including the last allowed column, so the steps from one to two and from two
    // to three letters are both crossed.
    for (qint64 column = 0; column <= 16384; ++column) {
        const QString letters = A1Tools::a1Letters(column);
        ASSERT_EQ(A1(letters, 1).column(), column) << letters.toStdString();
    }
}

// The parsed match offers the same value under a plain key and under one ending in 1, so callers
// may look up either. The letter is given as a capital although the input has a small b.
TEST(A1Test, NotationGrammarRepeatsEntriesUnderTheOneKeys)
{
    const auto match = a1::A1Notation::instance().parse(u"$b7");
    ASSERT_TRUE(match.has_value());
    const QVariantMap map = match->toMap();
    EXPECT_EQ(map.value(QStringLiteral("column")).toString(), QStringLiteral("B"));
    EXPECT_EQ(map.value(QStringLiteral("column1")).toString(), QStringLiteral("B"));
    EXPECT_EQ(map.value(QStringLiteral("row1")).toString(), QStringLiteral("7"));
    EXPECT_TRUE(map.value(QStringLiteral("columnAbsolute")).toBool());
    EXPECT_FALSE(map.value(QStringLiteral("row1Absolute")).toBool());
}
