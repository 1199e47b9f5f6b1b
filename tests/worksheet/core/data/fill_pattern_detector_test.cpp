/*
 * Checks how a run of source cells is continued, first on the detector alone and then through a
 * store's smartFill. The detector tests hand a list of optional cells to detect and ask the
 * resulting pattern for positions, where 0 is the first source and the source count is the first
 * filled cell. The smartFill tests put values into a small sheet, name a source range and a target
 * cell, and check the returned range, the filled cells, the change events and the merged regions.
 * Both groups compare display texts, with "-" for a position without a value.
 */
#include "worksheet/core/data/fill_pattern_detector.h"
#include "worksheet/core/data/sparse_worksheet_data.h"

#include "support/gtest_qt_printers.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <limits>

using namespace worksheet;

namespace {

// Sets the value alone and leaves the cell's other fields at their defaults, so a test that cares
// about looks adds them itself. The optional matches the source lists, where std::nullopt stands
// for an empty position.
std::optional<Cell> valueCell(const CellValue &value)
{
    Cell cell;
    cell.value = value;
    return cell;
}
std::optional<Cell> num(double value) { return valueCell(CellValue::number(value)); }
std::optional<Cell> text(const char *value) { return valueCell(CellValue::text(QString::fromUtf8(value))); }
// Midnight in the machine's local time zone, which is enough for cases that compare calendar days.
std::optional<Cell> day(int year, int month, int dayOfMonth)
{
    return valueCell(CellValue::date(QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0))));
}

// Midnight in UTC, so 1970-01-01 is millisecond 0 and a day is exactly 86,400,000 ms on any
// machine. laterDays builds a second source at an exact distance from the first, without working
// out its calendar date.
std::optional<Cell> utcDay(int year, int month, int dayOfMonth, qint64 laterDays = 0)
{
    return valueCell(CellValue::date(QDateTime(QDate(year, month, dayOfMonth).addDays(laterDays), QTime(0, 0), QTimeZone::utc())));
}

// The display text of one position ("-" for none).
QString shownAt(const std::vector<std::optional<Cell>> &sources, int position)
{
    // The position counts from the first source, so with two sources 2 is the first filled cell
    // and 3 the next.
    const auto cell = FillPatternDetector::detect(sources).generate(position);
    return cell && cell->value ? cell->value->displayValue() : QStringLiteral("-");
}

// The display texts of positions n.. n+count-1 ("-" for none).
QStringList continuation(const std::vector<std::optional<Cell>> &sources, int count)
{
    const FillPattern pattern = FillPatternDetector::detect(sources);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        // Starts right after the last source. An empty source list therefore starts at position 0
        // and must still answer, with no cell.
        const auto cell = pattern.generate(int(sources.size()) + i);
        texts << (cell && cell->value ? cell->value->displayValue() : QStringLiteral("-"));
    }
    return texts;
}

} // namespace

// A series needs the same step between all neighbours; otherwise the sources repeat in order, so
// 1, 2, 4 gives 1, 2, 4, 1. Tenths need a tolerance because 0.3 - 0.2 and 0.2 - 0.1 differ as
// doubles. The first days of January, February and March 2024 lie 31 and 29 days apart, so they
// repeat. A text's trailing number counts on behind an equal prefix: Q3, Q1 steps by -2 to Q-1 and
// Q-3. The twenty-digit suffixes exceed 64 bits and are repeated as plain text.
TEST(FillPatternDetectorTest, SeriesAndRepeats)
{
    struct Case {
        const char *name;
        std::vector<std::optional<Cell>> sources;
        // The length of this list also sets how many positions are asked for.
        QStringList expected;
    } cases[] = {
        {"odd numbers", {num(1), num(3), num(5)}, {"7", "9", "11"}},
        {"no linear series", {num(1), num(2), num(4)}, {"1", "2", "4", "1"}},
        {"tenths within tolerance", {num(0.1), num(0.2), num(0.3)}, {"0.4", "0.5"}},
        {"single number copies", {num(5)}, {"5", "5"}},
        {"weekly dates", {day(2024, 3, 1), day(2024, 3, 8)}, {"2024-03-15", "2024-03-22"}},
        {"monthly dates repeat", {day(2024, 1, 1), day(2024, 2, 1), day(2024, 3, 1)}, {"2024-01-01", "2024-02-01", "2024-03-01"}},
        {"item numbers", {text("Item 1"), text("Item 2")}, {"Item 3", "Item 4"}},
        {"leading zeros dropped", {text("Item 007"), text("Item 008")}, {"Item 9"}},
        {"counting down below zero", {text("Q3"), text("Q1")}, {"Q-1", "Q-3"}},
        {"constant suffix", {text("R5"), text("R5"), text("R6")}, {"R5", "R5", "R6"}},
        {"different prefixes repeat", {text("A1"), text("B2")}, {"A1", "B2", "A1"}},
        {"number then text repeats", {num(1), text("x")}, {"1", "x", "1"}},
        {"gap breaks the series", {num(1), std::nullopt, num(3)}, {"1", "-", "3"}},
        {"texts without digits repeat", {text("a"), text("b")}, {"a", "b", "a"}},
        {"huge suffix repeats", {text("n99999999999999999999"), text("n99999999999999999998")},
         {"n99999999999999999999", "n99999999999999999998"}},
        {"no sources", {}, {"-", "-"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(continuation(c.sources, int(c.expected.size())), c.expected) << c.name;
}

// A series stops at its first value past what a cell can hold, and the
// value before it, the last that fits, is still given; nothing wraps.
TEST(FillPatternDetectorTest, SeriesStopAtTheLimitsOfTheirValues)
{
    // Halving the largest double is exact, so two steps of kMax / 2 land on kMax itself and the
    // third goes beyond it.
    constexpr double kMax = std::numeric_limits<double>::max();
    // Expected numbers go through the same formatting as the results, so the cases do not depend
    // on how a large double is written out.
    const auto number = [](double v) { return CellValue::number(v).displayValue(); };
    struct Case {
        const char *name;
        std::vector<std::optional<Cell>> sources;
        // Each case has two sources, so in a series this is the number of steps from the first
        // one. For dates 100000 days apart a step is 8.64e12 ms: 1067519 steps make about
        // 9.223364e18 ms, below the 64-bit limit of about 9.223372e18, while 1067520 steps make
        // 9.2233728e18 and pass it.
        int position;
        QString expected;
    } cases[] = {
        // Numbers: the largest double is reached, the next step is past it.
        {"numbers up to the largest double", {num(0), num(kMax / 2)}, 2, number(kMax)},
        {"numbers past the largest double", {num(0), num(kMax / 2)}, 3, "-"},
        {"numbers below the largest", {num(0), num(5e307)}, 3, number(1.5e308)},
        {"numbers past the largest", {num(0), num(5e307)}, 4, "-"},
        {"negative numbers below the lowest", {num(0), num(-5e307)}, 3, number(-1.5e308)},
        {"negative numbers past the lowest", {num(0), num(-5e307)}, 4, "-"},
        // Dates: a date-time holds milliseconds since the epoch in 64 bits.
        {"three centuries a step, far on", {day(1700, 1, 1), day(2000, 1, 1)}, 1048576, "-"},
        {"last date of the step count", {utcDay(1970, 1, 1), utcDay(1970, 1, 1, 100000)}, 1067519, "292278745-01-08"},
        {"step count past the largest", {utcDay(1970, 1, 1), utcDay(1970, 1, 1, 100000)}, 1067520, "-"},
        {"last date going back", {utcDay(1970, 1, 1), utcDay(1970, 1, 1, -100000)}, 1067519, "-292274807-12-25"},
        {"going back past the earliest", {utcDay(1970, 1, 1), utcDay(1970, 1, 1, -100000)}, 1067520, "-"},
        {"last date from a far start", {utcDay(200000000, 1, 1), utcDay(200000000, 1, 1, 100000)}, 337042,
         "292278965-05-06"},
        {"far start past the largest", {utcDay(200000000, 1, 1), utcDay(200000000, 1, 1, 100000)}, 337043, "-"},
        // Two dates whose distance no 64-bit count of milliseconds holds are
        // no series: the fill repeats them.
        {"too far apart", {utcDay(-292000000, 1, 1), utcDay(292000000, 1, 1)}, 2, "-292000000-01-01"},
        // Texts count in 64 bits.
        {"text number up to the largest", {text("n9223372036854775805"), text("n9223372036854775806")}, 2,
         "n9223372036854775807"},
        {"text number past the largest", {text("n9223372036854775805"), text("n9223372036854775806")}, 3, "-"},
    };
    // The text cases end at 9223372036854775807, the largest signed 64-bit number: position 2
    // reaches it and position 3 has no value. The dates too far apart give the first source back
    // at position 2, as repeating two sources does.
    for (const Case &c : cases)
        EXPECT_EQ(shownAt(c.sources, c.position), c.expected) << c.name;
}

// Two equal dates have a step of zero and are repeated as whole cells. The style on the second
// source makes this visible: position 3 must bring back wrapText, whereas a series would give its
// cells the look of the first source.
TEST(FillPatternDetectorTest, EqualDatesAreNoSeries)
{
    auto plain = day(2024, 3, 1);
    auto styled = day(2024, 3, 1);
    styled->style = CellStyle{};
    styled->style->wrapText = true;
    const FillPattern pattern = FillPatternDetector::detect({plain, styled});
    EXPECT_EQ(pattern.generate(2), plain);
    EXPECT_EQ(pattern.generate(3), styled);
}

// Empty sources repeat as empty, so the pattern answers with no cell at all instead of a cell
// without a value.
TEST(FillPatternDetectorTest, TwoEmptyCellsCountAsIdentical)
{
    const FillPattern pattern = FillPatternDetector::detect({std::nullopt, std::nullopt});
    EXPECT_FALSE(pattern.generate(2).has_value());
    EXPECT_FALSE(pattern.generate(3).has_value());
}

// In a series only the value is computed; style and format come from the first source. The second
// source differs in both, having another background and no format set, so taking either from the
// nearest source would show here.
TEST(FillPatternDetectorTest, GeneratedCellsKeepTheFirstSourcesLook)
{
    auto first = num(1);
    first->style = CellStyle{};
    first->style->backgroundColor = 0xFFFF0000;
    first->format = CellFormat(CellFormatType::number, QStringLiteral("0.00"));
    auto second = num(2);
    second->style = CellStyle{};
    second->style->backgroundColor = 0xFF00FF00;
    const auto generated = FillPatternDetector::detect({first, second}).generate(2);
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(generated->value, CellValue::number(3));
    EXPECT_EQ(generated->style, first->style);
    EXPECT_EQ(generated->format, first->format);
}

namespace {

std::vector<DataChangeEvent> deliveredEvents(SparseWorksheetData &store, const std::function<void()> &action)
{
    QObject context;
    std::vector<DataChangeEvent> events;
    // Listening starts just before the action, after the caller has set up its data.
    auto subscription = store.changes().listen(&context, [&](const DataChangeEvent &e) { events.push_back(e); });
    action();
    // Lets changes that are delivered through the event loop arrive before the listener is
    // cancelled; without it such events would be missing from the result.
    QCoreApplication::processEvents();
    subscription.cancel();
    return events;
}

QString shown(const SparseWorksheetData &store, int row, int column)
{
    const auto value = store.getCell(CellCoordinate(row, column));
    return value ? value->displayValue() : QStringLiteral("-");
}

} // namespace

// Filling upwards continues from the source's top edge, so the values are read as 10, 8 and go on
// with 6 in row 1 and 4 in row 0. The returned range covers the source together with the filled
// rows.
TEST(SmartFillTest, UpwardsReadsTheSourceBottomToTop)
{
    SparseWorksheetData store(10, 10);
    store.batchUpdate([](WorksheetDataBatch &b) {
        b.setCell(CellCoordinate(2, 2), CellValue::number(8));
        b.setCell(CellCoordinate(3, 2), CellValue::number(10));
    });
    EXPECT_EQ(store.smartFill(CellRange(2, 2, 3, 2), CellCoordinate(0, 2)), CellRange(0, 2, 3, 2));
    EXPECT_EQ(shown(store, 1, 2), QStringLiteral("6"));
    EXPECT_EQ(shown(store, 0, 2), QStringLiteral("4"));
}

TEST(SmartFillTest, RowsRightAndLeft)
{
    SparseWorksheetData store(5, 10);
    store.batchUpdate([](WorksheetDataBatch &b) {
        b.setCell(CellCoordinate(1, 4), CellValue::text(QStringLiteral("Q1")));
        b.setCell(CellCoordinate(1, 5), CellValue::text(QStringLiteral("Q2")));
    });
    EXPECT_EQ(store.smartFill(CellRange(1, 4, 1, 5), CellCoordinate(1, 7)), CellRange(1, 4, 1, 7));
    EXPECT_EQ(shown(store, 1, 6), QStringLiteral("Q3"));
    EXPECT_EQ(shown(store, 1, 7), QStringLiteral("Q4"));
    // The first fill wrote only columns 6 and 7, so the same source serves again. Leftwards it
    // reads Q2, Q1 and goes on to Q0 and Q-1.
    EXPECT_EQ(store.smartFill(CellRange(1, 4, 1, 5), CellCoordinate(1, 2)), CellRange(1, 2, 1, 5));
    EXPECT_EQ(shown(store, 1, 3), QStringLiteral("Q0"));
    EXPECT_EQ(shown(store, 1, 2), QStringLiteral("Q-1"));
}

TEST(SmartFillTest, SeriesDownRaisesOneEventAndTargetInsideGivesNone)
{
    SparseWorksheetData store(10, 3);
    store.batchUpdate([](WorksheetDataBatch &b) {
        b.setCell(CellCoordinate(0, 0), CellValue::number(1));
        b.setCell(CellCoordinate(1, 0), CellValue::number(2));
    });
    std::optional<CellRange> answer;
    const auto events = deliveredEvents(store, [&] { answer = store.smartFill(CellRange(0, 0, 1, 0), CellCoordinate(4, 0)); });
    EXPECT_EQ(answer, CellRange(0, 0, 4, 0));
    EXPECT_EQ(shown(store, 2, 0), QStringLiteral("3"));
    EXPECT_EQ(shown(store, 3, 0), QStringLiteral("4"));
    EXPECT_EQ(shown(store, 4, 0), QStringLiteral("5"));
    ASSERT_EQ(events.size(), 1u);
    // One event covers the three filled rows and leaves out the source, unlike the returned range,
    // which starts at row 0.
    EXPECT_EQ(events[0], DataChangeEvent::rangeChanged(CellRange(2, 0, 4, 0)));

    // A target within the source leaves nothing to fill. answer still holds the range of the first
    // call, so its being empty afterwards shows that this call returned none.
    const auto none = deliveredEvents(store, [&] { answer = store.smartFill(CellRange(0, 0, 1, 0), CellCoordinate(1, 0)); });
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(none.empty());
}

// The source is two rows high with its first column merged, and the target in row 4 asks for rows
// 2 to 4. A second merged copy needs rows 4 and 5: ten rows have room, so the fill grows to row 5,
// while a sheet of five rows ends at row 4 and the fill stops there with one copied region.
TEST(SmartFillTest, MergedSourceFillsWholeCopiesWhenTheyFit)
{
    struct Case {
        int rowCount;
        CellRange expectedAnswer;
        QList<CellRange> expectedRegions;
    } cases[] = {
        // Three rows dragged, lengthened to four: the merged pair repeats twice.
        {10, CellRange(0, 0, 5, 1), {CellRange(0, 0, 1, 0), CellRange(2, 0, 3, 0), CellRange(4, 0, 5, 0)}},
        // Only three rows remain: three rows filled, the last copy is not made.
        {5, CellRange(0, 0, 4, 1), {CellRange(0, 0, 1, 0), CellRange(2, 0, 3, 0)}},
    };
    for (const Case &c : cases) {
        SparseWorksheetData store(c.rowCount, 2);
        store.batchUpdate([](WorksheetDataBatch &b) {
            b.setCell(CellCoordinate(0, 0), CellValue::text(QStringLiteral("head")));
            b.setCell(CellCoordinate(0, 1), CellValue::number(1));
            b.setCell(CellCoordinate(1, 1), CellValue::number(2));
        });
        store.mergeCells(CellRange(0, 0, 1, 0));
        EXPECT_EQ(store.smartFill(CellRange(0, 0, 1, 1), CellCoordinate(4, 0)), c.expectedAnswer) << c.rowCount;
        QList<CellRange> regions;
        for (const MergeRegion &region : store.mergedCells().regions())
            regions.append(region.range);
        // The order counts in this comparison: the source's own region comes first, then the
        // copies downwards.
        EXPECT_EQ(regions, c.expectedRegions) << c.rowCount;
        EXPECT_EQ(shown(store, 2, 0), QStringLiteral("head"));
        // Row 3 is the covered half of the copied merge, so it holds no text of its own.
        EXPECT_EQ(shown(store, 3, 0), QStringLiteral("-"));
        // Column 1 is not merged and counts on from 1, 2 through every filled row, which gives 5
        // in row 4 for both sheet heights.
        EXPECT_EQ(shown(store, 4, 1), QStringLiteral("5"));
    }
}
