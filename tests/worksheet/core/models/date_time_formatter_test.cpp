/*
 * Checks formatting in both directions: a format code plus a date or duration must give an exact
 * text, and a typed text must give back a format code. The forward cases go through two small
 * helpers that wrap the value in a CellValue and let a CellFormat render it. The detector cases
 * call the static detect functions, which return an empty optional when nothing fits. Most cases
 * sit in tables, and each table check prints its input text or code on failure so that the row can
 * be found.
 */
#include "worksheet/core/models/date_format_detector.h"
#include "worksheet/core/models/date_time_formatter.h"
#include "worksheet/core/models/duration_format_detector.h"
#include "worksheet/core/models/number_format_detector.h"

#include <gtest/gtest.h>

using namespace worksheet;
using namespace std::chrono;

namespace {

// A Tuesday afternoon with one-digit day, month, minute and second, so padded and unpadded codes
// give different texts, and so do 12-hour and 24-hour ones. Day and month differ, which exposes a
// swap.
const QDateTime sample(QDate(2024, 3, 5), QTime(14, 7, 9, 456));

QString date(const char *code, CellFormatType type = CellFormatType::date, const QDateTime &value = sample)
{
    return CellFormat(type, QString::fromUtf8(code)).format(CellValue::date(value));
}

QString durationText(const char *code, Duration value)
{
    return CellFormat(CellFormatType::duration, QString::fromUtf8(code)).format(CellValue::duration(value));
}

} // namespace

// The meaning of mm depends on its neighbours: after hours or before seconds it is the minute
// (07), in yyyy-mm-dd the month (03). Fractions are cut, not rounded, so .456 under ss.00 gives
// .45, and a fourth zero adds no digit. Letters that form no known code stay as text: yyy is read
// as yy followed by a literal y, giving 24y.
TEST(DateTimeFormatterTest, DateCodes)
{
    struct Case {
        const char *code;
        const char *expected;
    } cases[] = {
        {"yyyy-mm-dd", "2024-03-05"},
        {"yyyy-MM-dd", "2024-03-05"},
        {"hh:mm", "14:07"},
        {"h:mm AM/PM", "2:07 PM"},
        {"h:mm am/pm", "2:07 pm"},
        {"hh:mm A/P", "02:07 P"},
        {"mm:ss", "07:09"},
        {"m/d/yy", "3/5/24"},
        {"hh:mm:ss.000", "14:07:09.456"},
        {"ss.0", "09.4"},
        {"ss.00", "09.45"},
        {"s.0000", "9.456"},
        {"s.x", "9.x"},
        {"d mmmm yyyy", "5 March 2024"},
        {"mmmmm", "M"},
        {"mmm", "Mar"},
        {"ddd", "Tue"},
        {"dddd", "Tuesday"},
        {"d \\o\\f mmmm", "5 of March"},
        {"\"Day\" d", "Day 5"},
        {"YYYY DD M", "YYYY DD M"},
        {"yyy", "24y"},
        {"HH:mm H", "14:07 14"},
        {"[h]", "[14]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(date(c.code), QString::fromUtf8(c.expected)) << c.code;

    // A lone mm has no neighbour to decide it, so the format type does: minutes for time, month
    // for date.
    EXPECT_EQ(date("mm", CellFormatType::time), QStringLiteral("07"));
    EXPECT_EQ(date("mm", CellFormatType::date), QStringLiteral("03"));
    // Hour 0 has to show as 12 AM, and a three-digit year has to be padded to 0987 under yyyy.
    const QDateTime midnight(QDate(987, 1, 9), QTime(0, 30));
    EXPECT_EQ(date("h:mm AM/PM", CellFormatType::date, midnight), QStringLiteral("12:30 AM"));
    EXPECT_EQ(date("yyyy", CellFormatType::date, midnight), QStringLiteral("0987"));
    EXPECT_EQ(date("yy", CellFormatType::date, midnight), QStringLiteral("87"));
}

TEST(DateTimeFormatterTest, DurationCodes)
{
    // The bracketed unit takes the whole duration: 26 × 60 + 5 = 1565 minutes, and 1565 × 60 + 3 =
    // 93903 seconds.
    const Duration value = hours(26) + minutes(5) + seconds(3);
    EXPECT_EQ(durationText("[h]:mm:ss", value), QStringLiteral("26:05:03"));
    EXPECT_EQ(durationText("[h]:mm", value), QStringLiteral("26:05"));
    EXPECT_EQ(durationText("[m]:ss", value), QStringLiteral("1565:03"));
    EXPECT_EQ(durationText("[m]", value), QStringLiteral("1565"));
    EXPECT_EQ(durationText("[s]", value), QStringLiteral("93903"));
    EXPECT_EQ(durationText("[H]:MM:SS", value), QStringLiteral("26:05:03"));
    // Without brackets the hours of a duration still run past 24 instead of wrapping to 2.
    EXPECT_EQ(durationText("h:mm:ss", value), QStringLiteral("26:05:03"));
    EXPECT_EQ(durationText("h:mm", value), QStringLiteral("26:05"));
    EXPECT_EQ(durationText("h", value), QStringLiteral("26"));
    // The sign is written once, before the magnitude: 90 seconds split into 1 minute and 30
    // seconds.
    EXPECT_EQ(durationText("[m]:ss", -seconds(90)), QStringLiteral("-1:30"));
    // Milliseconds are dropped, so 59.999 seconds stays 0:00:59 and does not round up to a minute.
    EXPECT_EQ(durationText("[h]:mm:ss", milliseconds(59999)), QStringLiteral("0:00:59"));
}

TEST(NumberFormatDetectorTest, DetectsPercentCurrencyAndGroupedNumbers)
{
    // A fraction of any length selects the two-decimal code, so 12.5% maps to 0.00%. Percent
    // values are stored divided by 100, and the dollar code has two decimals even for a whole
    // amount.
    struct Case {
        const char *text;
        const char *code;
        double value;
    } found[] = {
        {"12.5%", "0.00%", 0.125},     {"50 %", "0%", 0.5},          {"$1,234.50", "$#,##0.00", 1234.5},
        {"$ 12", "$#,##0.00", 12},     {"1,234", "#,##0", 1234},     {"-1,234.5", "#,##0.00", -1234.5},
        {"12,345,678", "#,##0", 12345678}, {" 1,000.25 ", "#,##0.00", 1000.25},
    };
    for (const Case &c : found) {
        const auto detected = NumberFormatDetector::detect(QString::fromUtf8(c.text));
        ASSERT_TRUE(detected.has_value()) << c.text;
        EXPECT_EQ(detected->first.formatCode, QString::fromUtf8(c.code)) << c.text;
        EXPECT_DOUBLE_EQ(detected->second.numberValue(), c.value) << c.text;
    }
    EXPECT_EQ(NumberFormatDetector::detect(QStringLiteral("5%"))->first.type, CellFormatType::percentage);
    EXPECT_EQ(NumberFormatDetector::detect(QStringLiteral("$5"))->first.type, CellFormatType::currency);

    // Rejected are wrong group lengths, a plain number without grouping, a decimal point with no
    // digits after it, and a sign or symbol with no number.
    const char *nothing[] = {"1,23", "12,345,67", ",123", "123,", "1234.5", "", "   ", "abc%", "$", "$1,2", "1,234.", "1,234.5a", "-"};
    for (const char *text : nothing)
        EXPECT_FALSE(NumberFormatDetector::detect(QString::fromUtf8(text)).has_value()) << text;
}

TEST(DateFormatDetectorTest, FirstCandidateThatReproducesTheText)
{
    // The date is passed in beside the text, so 03/05/2024 resolves by dayFirst together with the
    // matching date. Letter case is ignored, as MAR shows. Where several codes would fit, as for
    // 25.12.2024, the unpadded one wins.
    struct Case {
        const char *text;
        QDate date;
        bool dayFirst;
        const char *code; // nullptr: nothing
    } cases[] = {
        {"2024-03-05", QDate(2024, 3, 5), false, "yyyy-MM-dd"},
        {"2024-MAR-05", QDate(2024, 3, 5), false, "yyyy-mmm-dd"},
        {"5-mar-24", QDate(2024, 3, 5), false, "d-mmm-yy"},
        {"5 March 2024", QDate(2024, 3, 5), false, "d mmmm yyyy"},
        {"3/5/2024", QDate(2024, 3, 5), false, "m/d/yyyy"},
        {"03/05/2024", QDate(2024, 3, 5), false, "mm/dd/yyyy"},
        {"03/05/2024", QDate(2024, 5, 3), true, "dd/mm/yyyy"},
        {"25.12.2024", QDate(2024, 12, 25), false, "d.m.yyyy"},
        {"12-25-2024", QDate(2024, 12, 25), false, "m-d-yyyy"},
        {"March 5, 2024", QDate(2024, 3, 5), false, nullptr},
        {"", QDate(2024, 3, 5), false, nullptr},
    };
    for (const Case &c : cases) {
        const auto format = DateFormatDetector::detect(QString::fromUtf8(c.text), QDateTime(c.date, QTime(0, 0)), c.dayFirst);
        // A null code marks a text that must find no format; the loop moves on before the optional
        // is dereferenced.
        if (!c.code) {
            EXPECT_FALSE(format.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(format.has_value()) << c.text;
        EXPECT_EQ(format->formatCode, QString::fromUtf8(c.code)) << c.text;
        EXPECT_EQ(format->type, CellFormatType::date);
    }
}

TEST(DurationFormatDetectorTest, FirstCodeThatReproducesTheText)
{
    // The same text fits two codes, and the duration decides: 90 seconds under [h]:mm would read
    // 0:01, so [m]:ss is the one that reproduces 1:30.
    EXPECT_EQ(DurationFormatDetector::detect(QStringLiteral("1:30"), hours(1) + minutes(30))->formatCode, QStringLiteral("[h]:mm"));
    EXPECT_EQ(DurationFormatDetector::detect(QStringLiteral("1:30"), minutes(1) + seconds(30))->formatCode, QStringLiteral("[m]:ss"));
    EXPECT_EQ(DurationFormatDetector::detect(QStringLiteral(" 2:00:15 "), hours(2) + seconds(15))->formatCode,
              QStringLiteral("[h]:mm:ss"));
    // The leading hour is written unpadded, so 01:30 is reproduced by no code.
    EXPECT_FALSE(DurationFormatDetector::detect(QStringLiteral("01:30"), hours(1) + minutes(30)).has_value());
    EXPECT_FALSE(DurationFormatDetector::detect(QString(), hours(1)).has_value());
}
