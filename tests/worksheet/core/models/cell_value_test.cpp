/*
 * Checks the value types that the rest of the sheet is built on: coordinates and ranges, typed
 * cell values, dates and durations, styles, borders and whole cells. Typed text goes through one
 * parser that picks the kind of value, and the duration and date readers are also tested directly
 * for the limits of what they accept. Display text, raw text, equality and hashing are then
 * compared on values built in different ways, because equal values must hash alike to work as
 * keys.
 */
#include "worksheet/core/models/border_resolver.h"
#include "worksheet/core/models/cell.h"
#include "worksheet/core/models/cell_range.h"
#include "worksheet/core/models/cell_value.h"
#include "worksheet/core/models/duration_parser.h"
#include "worksheet/core/models/freeze_config.h"
#include "worksheet/core/models/lenient_date_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace worksheet;
using namespace std::chrono;

namespace {

// Each part is a plain count with no upper limit, so 100 hours is fine; a negative duration is
// written by negating the whole result.
Duration hms(qint64 h, qint64 m, qint64 s) { return hours(h) + minutes(m) + seconds(s); }

} // namespace

TEST(CellCoordinateTest, OffsetClampsAtZeroAndNotationUsesLetters)
{
    // Row and column are clamped separately, so moving past the top left corner stops at the first
    // cell instead of giving negative indexes.
    EXPECT_EQ(CellCoordinate(0, 0).offset(-1, -5), CellCoordinate(0, 0));
    EXPECT_EQ(CellCoordinate(3, 2).offset(2, -1), CellCoordinate(5, 1));
    EXPECT_EQ(CellCoordinate(2, 1).toNotation(), QStringLiteral("B3"));
    // Columns count from 0 and letters have no zero digit: 26 single letters plus 676 pairs make
    // 702 columns, so 701 is ZZ and 702 starts the three-letter names.
    EXPECT_EQ(CellCoordinate(0, 701).toNotation(), QStringLiteral("ZZ1"));
    EXPECT_EQ(CellCoordinate(0, 702).toString(), QStringLiteral("CellCoordinate(AAA1)"));
    // Equal values built apart hash alike.
    EXPECT_EQ(qHash(CellCoordinate(4, 7)), qHash(CellCoordinate(2, 3).offset(2, 4)));
}

TEST(CellRangeTest, NormalisingBuildersAndCounts)
{
    // The corners come in the wrong row order on purpose; the builder sorts rows and columns
    // separately. Both ends are inclusive, so rows 2 to 5 and columns 1 to 3 make 4 * 3 = 12
    // cells.
    const CellRange range = CellRange::fromCoordinates(CellCoordinate(5, 1), CellCoordinate(2, 3));
    EXPECT_EQ(range, CellRange(2, 1, 5, 3));
    EXPECT_EQ(range.cellCount(), 12);
    EXPECT_EQ(range.toString(), QStringLiteral("CellRange(B3:D6)"));
    EXPECT_EQ(CellRange::single(CellCoordinate(1, 1)).cellCount(), 1);
    // The plain constructor keeps what it is given.
    EXPECT_EQ(CellRange(4, 4, 1, 1).startRow, 4);
    // An argument left out or passed as nullopt keeps the old bound; a given 0 is a real value and
    // replaces it.
    EXPECT_EQ(range.copyWith(std::nullopt, 0), CellRange(2, 0, 5, 3));
}

TEST(CellRangeTest, ExpandUnionAndCellOrder)
{
    const CellRange range(1, 1, 2, 2);
    EXPECT_EQ(range.expand(CellCoordinate(2, 1)), range);
    EXPECT_EQ(range.expand(CellCoordinate(0, 4)), CellRange(0, 1, 2, 4));
    // The union is the bounding box, so rows 3 and 4 are part of it although neither range holds
    // them.
    EXPECT_EQ(range.united(CellRange(5, 0, 6, 1)), CellRange(1, 0, 6, 2));
    std::vector<CellCoordinate> cells;
    for (CellCoordinate cell : range.cells())
        cells.push_back(cell);
    // Iteration goes row by row, with the column changing fastest.
    EXPECT_EQ(cells, (std::vector<CellCoordinate>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
}

TEST(CellRangeTest, ContainmentAndIntersection)
{
    const CellRange range(1, 1, 3, 3);
    EXPECT_TRUE(range.contains(CellCoordinate(3, 1)));
    EXPECT_FALSE(range.contains(CellCoordinate(4, 1)));
    EXPECT_TRUE(range.containsRange(CellRange(1, 2, 3, 3)));
    EXPECT_FALSE(range.containsRange(CellRange(0, 2, 3, 3)));
    // Sharing the single corner cell (3, 3) is enough, since the end row and column belong to the
    // range.
    EXPECT_TRUE(range.intersects(CellRange(3, 3, 9, 9)));
    EXPECT_FALSE(range.intersects(CellRange(4, 0, 9, 9)));
    EXPECT_FALSE(range.intersects(CellRange(0, 4, 0, 9)));
}

TEST(CellValueTest, ParseClassifiesTypedText)
{
    // Blank input yields no value at all, which differs from an empty text value.
    EXPECT_FALSE(CellValue::parse(QStringLiteral("   ")).has_value());
    EXPECT_FALSE(CellValue::parse(QString()).has_value());

    // Outer spaces are cut before the kind is chosen, and anything that fits no other kind stays
    // text. In a duration the leading group is hours and may exceed 59, but minutes and seconds
    // need two digits below 60, so 1:5 and 1:60 remain text. Leading zeros do not keep 007 from
    // being a number, while a decimal comma does so for 1,5.
    struct Case {
        const char *text;
        CellValue expected;
    } cases[] = {
        {"true", CellValue::boolean(true)},
        {" FALSE ", CellValue::boolean(false)},
        {"True", CellValue::boolean(true)},
        {"007", CellValue::number(7)},
        {"12", CellValue::number(12)},
        {"-3.5e2", CellValue::number(-350)},
        {"+.5", CellValue::number(0.5)},
        {"5.", CellValue::number(5)},
        {"1E3", CellValue::number(1000)},
        {"-Infinity", CellValue::number(-std::numeric_limits<double>::infinity())},
        {"1,5", CellValue::text(QStringLiteral("1,5"))},
        {"1e", CellValue::text(QStringLiteral("1e"))},
        {".", CellValue::text(QStringLiteral("."))},
        {"1:30", CellValue::duration(hms(1, 30, 0))},
        {"-2:30:15", CellValue::duration(-hms(2, 30, 15))},
        {"100:00", CellValue::duration(hms(100, 0, 0))},
        {"1:5", CellValue::text(QStringLiteral("1:5"))},
        {"1:60", CellValue::text(QStringLiteral("1:60"))},
        {"1:30:60", CellValue::text(QStringLiteral("1:30:60"))},
        {"=A1+1", CellValue::formula(QStringLiteral("=A1+1"))},
        {"  =SUM(A1)  ", CellValue::formula(QStringLiteral("=SUM(A1)"))},
        {"2024-03-05", CellValue::date(QDateTime(QDate(2024, 3, 5), QTime(0, 0)))},
        {"hello world", CellValue::text(QStringLiteral("hello world"))},
    };
    for (const Case &c : cases) {
        const auto parsed = CellValue::parse(QString::fromUtf8(c.text));
        // This has to stop the test on failure, because the next check reads the optional's
        // content.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text << " -> " << parsed->toString().toStdString();
    }
    // NaN is unequal to itself, so it is tested by its property and not by comparison in the
    // table.
    EXPECT_TRUE(std::isnan(CellValue::parse(QStringLiteral("NaN"))->numberValue()));
}

TEST(CellValueTest, ParseWithoutFormulasKeepsTheText)
{
    // With formulas switched off the leading equals sign has no special meaning and the input
    // falls through to text.
    EXPECT_EQ(*CellValue::parse(QStringLiteral("=SUM(A1)"), false), CellValue::text(QStringLiteral("=SUM(A1)")));
}

TEST(CellValueTest, DisplayValueByKind)
{
    // Negative zero loses its sign, and small numbers switch to an exponent between 0.000001 and
    // 1e-7. The literal 9007199254740993 has no exact double and is already ...992 when it
    // arrives. Dates drop their time and do not pad the year. Durations are cut, not rounded, to
    // whole seconds: 1999 ms shows as 0:00:01, and the sign of a negative one stands before the
    // hours.
    struct Case {
        CellValue value;
        const char *expected;
    } cases[] = {
        {CellValue::number(1234567.0), "1234567"},
        {CellValue::number(3.0), "3"},
        {CellValue::number(-12.0), "-12"},
        {CellValue::number(-0.0), "0"},
        {CellValue::number(0.5), "0.5"},
        {CellValue::number(0.1), "0.1"},
        {CellValue::number(2.5), "2.5"},
        {CellValue::number(1e-7), "1e-7"},
        {CellValue::number(1.5e-7), "1.5e-7"},
        {CellValue::number(0.000001), "0.000001"},
        {CellValue::number(123456.789), "123456.789"},
        {CellValue::number(1e20), "100000000000000000000"},
        {CellValue::number(1.2345678901234568e20), "123456789012345683968"},
        {CellValue::number(9007199254740993.0), "9007199254740992"},
        {CellValue::number(-4e18), "-4000000000000000000"},
        {CellValue::number(1152921504606846976.0), "1152921504606846976"},
        {CellValue::number(1e21), "1000000000000000000000"},
        {CellValue::number(std::nan("")), "NaN"},
        {CellValue::number(std::numeric_limits<double>::infinity()), "Infinity"},
        {CellValue::boolean(true), "TRUE"},
        {CellValue::boolean(false), "FALSE"},
        {CellValue::date(QDateTime(QDate(2024, 3, 5), QTime(14, 7))), "2024-03-05"},
        {CellValue::date(QDateTime(QDate(987, 11, 30), QTime(0, 0))), "987-11-30"},
        {CellValue::duration(hours(36)), "36:00:00"},
        {CellValue::duration(minutes(90)), "1:30:00"},
        {CellValue::duration(-seconds(61)), "-0:01:01"},
        {CellValue::duration(milliseconds(1999)), "0:00:01"},
        {CellValue::formula(QStringLiteral("=A1")), "=A1"},
        {CellValue::error(QStringLiteral("#REF!")), "#REF!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.value.displayValue(), QString::fromUtf8(c.expected)) << c.value.toString().toStdString();
}

// A whole number shows the digits of its exact value, beyond 64 bits too:
// the shortest round-trip digits padded with zeros would name another number.
TEST(CellValueTest, DisplayValueOfAWholeNumberIsItsExactDigits)
{
    // From 2^53 on, neighbouring doubles are 2 apart, so adding 2 gives the next exact value,
    // while adding 1 could not be stored.
    const double two53 = std::ldexp(1.0, 53);
    // One more than the largest signed 64-bit integer, so this value cannot be shown by converting
    // it to such an integer; its negative just fits.
    const double two63 = std::ldexp(1.0, 63);
    // The last row is the next double after 2^63, since the spacing there is 2^11 = 2048. Zero
    // padding after the shortest digits would give a wrong ending for it.
    const struct {
        double value;
        const char *expected;
    } cases[] = {
        {two53 + 2, "9007199254740994"},
        {-(two53 + 2), "-9007199254740994"},
        {two63, "9223372036854775808"},
        {-two63, "-9223372036854775808"},
        {std::ldexp(1.0, 64), "18446744073709551616"},
        {1e21, "1000000000000000000000"},
        {-1e22, "-10000000000000000000000"},
        {std::ldexp(1.0, 100), "1267650600228229401496703205376"},
        {std::ldexp(1.0, 63) + std::ldexp(1.0, 11), "9223372036854777856"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CellValue::number(c.value).displayValue().toStdString(), c.expected) << c.value;
    // The largest double is about 1.8e308, hence 309 digits. The prefix is longer than the 17
    // digits that identify a double, so padding with zeros would be noticed.
    const QString largest = CellValue::number(std::numeric_limits<double>::max()).displayValue();
    EXPECT_EQ(largest.size(), 309);
    EXPECT_TRUE(largest.startsWith(QLatin1String("17976931348623157081452742373170435679"))) << largest.toStdString();
    EXPECT_EQ(CellValue::number(-std::numeric_limits<double>::max()).displayValue(), u'-' + largest);
}

TEST(CellValueTest, TextFormsAndEquality)
{
    EXPECT_EQ(CellValue::number(2.5).toString(), QStringLiteral("CellValue.number(2.5)"));
    // The raw form marks a number as a double and gives durations six decimals, unlike the display
    // form, which shows 5 and 1:30:00.
    EXPECT_EQ(CellValue::number(5).rawText(), QStringLiteral("5.0"));
    EXPECT_EQ(CellValue::duration(minutes(90)).rawText(), QStringLiteral("1:30:00.000000"));
    EXPECT_EQ(CellValue::boolean(true).toString(), QStringLiteral("CellValue.boolean(true)"));
    // The kind is part of equality, so the same characters as text and as formula are different
    // values.
    EXPECT_NE(CellValue::text(QStringLiteral("1")), CellValue::formula(QStringLiteral("1")));
    // Equal values built apart (a literal and a text assembled at run time,
    // a number written and one computed) are equal and hash alike.
    QString assembled;
    assembled += QLatin1Char('a');
    const std::pair<CellValue, CellValue> equalPairs[] = {
        {CellValue::text(QStringLiteral("a")), CellValue::text(assembled)},
        {CellValue::number(2.5), CellValue::number(5.0 / 2)},
        {CellValue::formula(QStringLiteral("=A1")), CellValue::formula(QStringLiteral("=A") + QString::number(1))},
    };
    for (const auto &[first, second] : equalPairs) {
        EXPECT_EQ(first, second) << first.toString().toStdString();
        EXPECT_EQ(qHash(first), qHash(second)) << first.toString().toStdString();
    }
    EXPECT_EQ(FreezeConfig({1, 2}).toString(), QStringLiteral("FreezeConfig(frozenRows: 1, frozenColumns: 2)"));
}

// A value keeps only what its kind uses: copies, moves and assignments
// between every pair of kinds (a date replacing a number and back) give the
// source's value, and the other kinds' raw values read as zero.
TEST(CellValueTest, CopiesAndAssignmentsAcrossKinds)
{
    // The time is set as well as the day, so a copy that lost it would fail the comparison with
    // its source.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    const CellValue values[] = {
        CellValue::number(2.5),
        CellValue::boolean(true),
        CellValue::text(QStringLiteral("a") + QString::number(7)),
        CellValue::formula(QStringLiteral("=A1")),
        CellValue::date(when),
        CellValue::date(when.addDays(1)),
        CellValue::duration(minutes(90)),
    };
    for (const CellValue &value : values) {
        const std::string name = value.toString().toStdString();
        // A boolean shares the number's slot and reads as 1.0 there when true; every other kind
        // reads as 0.
        EXPECT_EQ(value.numberValue(), value.type() == CellValueType::number    ? 2.5
                                       : value.type() == CellValueType::boolean ? 1.0
                                                                                : 0.0)
            << name;
        EXPECT_EQ(value.dateValue().isValid(), value.type() == CellValueType::date) << name;
        EXPECT_EQ(value.durationValue().count() != 0, value.type() == CellValueType::duration) << name;
        EXPECT_EQ(value.stringValue().isEmpty(), !value.isText() && value.type() != CellValueType::formula) << name;
        for (const CellValue &other : values) {
            // The target first holds the other kind, so the assignment has to replace what was
            // there and not just fill an empty value. The pairs include equal kinds, such as one
            // date over another.
            CellValue copied = other;
            copied = value;
            EXPECT_EQ(copied, value) << name;
            EXPECT_EQ(copied.rawText(), value.rawText()) << name;
            CellValue moved = other;
            // The move takes a separate copy, because value is compared again below and in later
            // rounds and must stay intact.
            CellValue source = value;
            moved = std::move(source);
            EXPECT_EQ(moved, value) << name;
            CellValue built(std::move(moved));
            EXPECT_EQ(built, value) << name;
            EXPECT_EQ(qHash(built), qHash(value)) << name;
        }
    }
}

TEST(DurationParserTest, OverflowingHoursAreNoDuration)
{
    // The bounds fit a signed 64-bit count of microseconds: 2^63 divided by 3.6e9 is slightly more
    // than 2562047788 hours. A larger hour count is refused and does not wrap round to some other
    // duration.
    EXPECT_TRUE(DurationParser::tryParse(u"2562047787:00").has_value());
    EXPECT_FALSE(DurationParser::tryParse(u"2562047789:00").has_value());
    EXPECT_FALSE(DurationParser::tryParse(u"99999999999999999999:00").has_value());
    // Each group needs digits: a sign directly before the colon or a colon at the end is refused.
    EXPECT_FALSE(DurationParser::tryParse(u"-:30").has_value());
    EXPECT_FALSE(DurationParser::tryParse(u"1:30:").has_value());
}

// The accepted set of the lenient date reader, one row per pattern.
TEST(LenientDateParserTest, AcceptedPatterns)
{
    // Numeric dates are read month first, also with dots, so 3.5.2024 is 5 March; only when the
    // first number cannot be a month, as in 25.12.2024, is it the day. Of two-digit years, 24
    // becomes 2024 and 99 becomes 1999. Month names may be short or full and in either case.
    struct Case {
        const char *text;
        QDate date;
        QTime time;
    } accepted[] = {
        {"2024-03-05", QDate(2024, 3, 5), QTime(0, 0)},
        {"2024-3-5", QDate(2024, 3, 5), QTime(0, 0)},
        {"2024/03/05", QDate(2024, 3, 5), QTime(0, 0)},
        {"2024-03-05 14:07", QDate(2024, 3, 5), QTime(14, 7)},
        {"2024-03-05T14:07:09", QDate(2024, 3, 5), QTime(14, 7, 9)},
        {"2024-03-05 14:07:09.250", QDate(2024, 3, 5), QTime(14, 7, 9, 250)},
        {"2024-Mar-05", QDate(2024, 3, 5), QTime(0, 0)},
        {"5-mar-24", QDate(2024, 3, 5), QTime(0, 0)},
        {"5-Mar-99", QDate(1999, 3, 5), QTime(0, 0)},
        {"5-Mar-2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"5/Mar/2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"5/mar/24", QDate(2024, 3, 5), QTime(0, 0)},
        {"05-March-2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"5 March 2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"5 mar 2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"March 5, 2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"Mar 5 2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"3/5/2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"03/05/2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"3-5-2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"3.5.2024", QDate(2024, 3, 5), QTime(0, 0)},
        {"25.12.2024", QDate(2024, 12, 25), QTime(0, 0)},
    };
    for (const Case &c : accepted) {
        const auto parsed = LenientDateParser::tryParse(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->date(), c.date) << c.text;
        EXPECT_EQ(parsed->time(), c.time) << c.text;
    }
    // A trailing Z marks the result as UTC.
    EXPECT_EQ(LenientDateParser::tryParse(u"2024-03-05 10:00Z")->timeSpec(), Qt::UTC);

    // Mixed separators are refused, and an impossible day such as 30 February is not carried over
    // into March. 13/13/2024 fails in both orders. Short forms like 12.5, 1/2 and 2024 have to be
    // refused here, or ordinary numbers and fractions could be taken for dates.
    const char *refused[] = {"5-Mar/2024", "2024-02-30", "13/13/2024", "2024-03-05 25:00", "5-Foo-2024", "March 2024",
                             "12.5", "1/2", "2024", "abc", "2024-03-05 14:07:09.1234567"};
    for (const char *text : refused)
        EXPECT_FALSE(LenientDateParser::tryParse(QString::fromUtf8(text)).has_value()) << text;
}

TEST(CellStyleTest, MergeTakesTheOtherStylesSetFields)
{
    CellStyle base;
    base.wrapText = true;
    base.indent = 3;
    CellStyle other;
    other.backgroundColor = 0xFFFF0000;
    // Only fields set in the other style win; its unset wrapText and indent leave the base's
    // values in place.
    const CellStyle merged = base.merge(other);
    EXPECT_EQ(merged.wrapText, true);
    EXPECT_EQ(merged.indent, 3.0);
    EXPECT_EQ(merged.backgroundColor, Argb(0xFFFF0000));
    EXPECT_EQ(base.merge(std::optional<CellStyle>()), base);

    const CellStyle &defaults = CellStyle::defaultStyle();
    EXPECT_EQ(defaults.verticalAlignment, CellVerticalAlignment::middle);
    EXPECT_EQ(defaults.wrapText, false);
    EXPECT_EQ(defaults.borders, CellBorders{});
    // Alignment stays unset even in the defaults, unlike the vertical alignment and wrapping
    // checked above.
    EXPECT_FALSE(defaults.textAlignment.has_value());
}

TEST(BorderResolverTest, StrongerLineThenWiderThenSecond)
{
    const BorderStyle solid1{0xFF000000, 1.0, BorderLineStyle::solid};
    const BorderStyle solid1Red{0xFFFF0000, 1.0, BorderLineStyle::solid};
    const BorderStyle solid2{0xFF000000, 2.0, BorderLineStyle::solid};
    const BorderStyle dashed3{0xFF000000, 3.0, BorderLineStyle::dashed};
    const BorderStyle dotted1{0xFF000000, 1.0, BorderLineStyle::dotted};
    // Zero width counts as weaker than a visible line: it loses to a dotted line although solid
    // ranks higher, but still replaces no border at all.
    const BorderStyle solid0{0xFF000000, 0.0, BorderLineStyle::solid};
    const BorderStyle doubled{0xFF000000, 1.0, BorderLineStyle::double_};
    // The line style decides before the width, so solid at 1 beats dashed at 3 from either side,
    // and double at 1 beats solid at 2. With equal styles the wider line wins; if the widths match
    // too, the second border is taken, which the red line makes visible.
    struct Case {
        BorderStyle first, second, expected;
    } cases[] = {
        {solid1, dashed3, solid1},  {dashed3, solid1, solid1}, {solid1, solid1Red, solid1Red},
        {solid2, solid1, solid2},   {solid1, solid2, solid2},  {solid0, dotted1, dotted1},
        {dotted1, BorderStyle::none(), dotted1}, {BorderStyle::none(), solid0, solid0},
        {solid2, doubled, doubled},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BorderResolver::resolve(c.first, c.second), c.expected) << c.first.toString().toStdString();
}

TEST(CellTest, RichTextTakesPartInEquality)
{
    TextRunStyle bold;
    bold.fontWeight = 700;
    // The two run lists are built separately, so the cells can be equal only if the runs are
    // compared by content.
    const RichText runsA{TextRun{QStringLiteral("a"), bold}};
    const RichText runsB{TextRun{QStringLiteral("a"), bold}};
    Cell a;
    a.value = CellValue::text(QStringLiteral("a"));
    a.richText = runsA;
    Cell b = a;
    b.richText = runsB;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    Cell withoutRuns;
    Cell withEmptyRuns;
    // An empty list of runs is not the same as having none, so code that clears the runs must
    // choose between the two.
    withEmptyRuns.richText = RichText{};
    EXPECT_NE(withoutRuns, withEmptyRuns);

    // Replacing the value leaves the runs as they were, even when the new value is a number.
    const Cell copy = a.copyWithValue(CellValue::number(1));
    EXPECT_EQ(copy.richText, a.richText);
    EXPECT_EQ(copy.value, CellValue::number(1));
}
