/*
 * Runs format codes against values and compares the finished text, and for some codes the colour.
 * Nearly all checks go through one helper that builds a format from a kind and a code and formats
 * a single value, with a cell width where fill characters matter. The tables cover number codes
 * first, then colours and conditions, fill, text sections and the other kinds; the last tests
 * cover the choice by value type and the locale table behind the bracketed locale tags.
 */
#include "worksheet/core/models/cell_format.h"
#include "worksheet/core/models/cell_format_engine.h"
#include "worksheet/core/models/format_locale.h"
#include "core/utils/number_text.h"

#include <gtest/gtest.h>

#include <limits>

using namespace worksheet;

namespace {

// The code is read as UTF-8 because some codes hold currency signs. Leaving out the width means
// that the cell's width is unknown, which is not the same as a narrow cell.
CellFormatResult render(CellFormatType type, const char *code, const CellValue &value, std::optional<double> width = {})
{
    return CellFormat(type, QString::fromUtf8(code)).formatRich(value, width);
}

QString number(const char *code, double value, std::optional<double> width = {})
{
    return render(CellFormatType::number, code, CellValue::number(value), width).text;
}

} // namespace

TEST(CellFormatEngineTest, GroupingScalingAndRounding)
{
    // Halves round away from zero: 0.125 gives 0.13, while 1.005 is stored slightly below the half
    // and gives 1.00. A comma after the last digit place divides by 1000, so 1234567 becomes
    // 1234.567 and then 1,235; a comma right before the point only groups. An unused ? leaves a
    // space, and so does _ with its character. A four-digit locale tag switches the separators,
    // even from the second section for a value shown by the first; the three-digit -407 leaves
    // them as they are.
    struct Case {
        const char *code;
        double value;
        const char *expected;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 1234.5, "1,235"},
        {"#,##0", 999, "999"},
        {"0", 2.5, "3"},
        {"0.00", 0.125, "0.13"},
        {"0.00", 1.005, "1.00"},
        {"0.00", -0.001, "-0.00"},
        {"#,##0,", 1234567, "1,235"},
        {"0.0,,", 123456789, "123.5"},
        {"0.0??", 1.5, "1.5  "},
        {"0_);(0)", 5, "5 "},
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0;-0;\"zero\"", 0, "zero"},
        {"0.0;-0.0;0", 0, "0"},
        {"0;-0", -7, "-7"},
        {"0", -7, "-7"},
        {"\"Total: \"0", 42, "Total: 42"},
        {"0\" kg\"", 3, "3 kg"},
        {"\\$0", 3, "$3"},
        {"[$£]$#,##0", 1234.5, "£1,235"},
        {"[$$-409]#,##0.00", 12, "$12.00"},
        {"[$€-0407]#,##0.00", 1234.5, "€1.234,50"},
        {"[$€-407]#,##0.00", 1234.5, "€1,234.50"},
        {"[$-040C]#,##0.00", 1234567.5, "1 234 567,50"},
        {"[$-0407]0.00", 1.5, "1,50"},
        {"[$-0407]0", 1234, "1234"},
        {"#,##0.00;[$-0407]0", 1234.5, "1.234,50"},
        {"[h]0", 5, "[h]5"},
        {"#,##0 USD", 1234, "1,234 USD"},
        {"(0.0)", 5, "(5.0)"},
        {"0,.0", 1234, "1,234.0"},
        {"Total", 5, "Total"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(number(c.code, c.value), QString::fromUtf8(c.expected)) << c.code;
}

TEST(CellFormatEngineTest, ColoursAndConditions)
{
    // A value matching no condition falls back to the first section: 50 is neither above 100 nor
    // below 0 and shows as 50. A negative value loses its sign in a section picked by its own
    // condition, so -5 under <=100 gives 5.0, but keeps it in a section without one. NaN counts as
    // different from 1. A condition that cannot be read is ignored, and Color57 gives no colour
    // where color56 still does.
    struct Case {
        const char *code;
        double value;
        const char *text;
        std::optional<Argb> color;
    } cases[] = {
        {"[Red][>100]0;[Blue][<=100]0.0", 150, "150", 0xFFFF0000},
        {"[Red][>100]0;[Blue][<=100]0.0", 50, "50.0", 0xFF0000FF},
        {"[Red][>100]0;[Blue][<=100]0.0", -5, "5.0", 0xFF0000FF},
        {"[>100]0;0.0", -5, "-5.0", std::nullopt},
        {"[>100]0;[<0]0.0", 50, "50", std::nullopt},
        {"[RED]0", 1, "1", 0xFFFF0000},
        {"[Color10]0", 1, "1", 0xFF008000},
        {"[color56]0", 1, "1", 0xFF333333},
        {"[Color57]0", 1, "1", std::nullopt},
        {"[Green]0;[Red]-0", -2, "-2", 0xFFFF0000},
        {"[=1]\"one\";0", 1, "one", std::nullopt},
        {"[<>1]\"other\";0", std::numeric_limits<double>::quiet_NaN(), "other", std::nullopt},
        {"[>abc]0", 5, "5", std::nullopt},
    };
    for (const Case &c : cases) {
        const CellFormatResult result = render(CellFormatType::number, c.code, CellValue::number(c.value));
        EXPECT_EQ(result.text, QString::fromUtf8(c.text)) << c.code << " " << c.value;
        EXPECT_EQ(result.color, c.color) << c.code << " " << c.value;
    }
}

TEST(CellFormatEngineTest, RepeatFillDependsOnTheWidth)
{
    EXPECT_EQ(number("*-0", 5, 100.0), QStringLiteral("----------5"));
    // Without a width the fill shrinks to a single space; with a width too small for even one more
    // character, as in the next check, it vanishes.
    EXPECT_EQ(number("*-0", 5), QStringLiteral(" 5"));
    EXPECT_EQ(number("*-0", 5, 8.0), QStringLiteral("5"));
    EXPECT_EQ(number("0*.", 12, 50.0), QStringLiteral("12..."));
}

TEST(CellFormatEngineTest, TextSectionOfTextValues)
{
    const CellValue abc = CellValue::text(QStringLiteral("abc"));
    EXPECT_EQ(render(CellFormatType::number, "0;-0;0;\\(@\\)", abc).text, QStringLiteral("(abc)"));
    EXPECT_EQ(render(CellFormatType::number, "0;-0;0", abc).text, QStringLiteral("abc"));
    EXPECT_EQ(render(CellFormatType::currency, "0;-0;0;\"<\"@\">\"", abc).text, QStringLiteral("<abc>"));
    EXPECT_EQ(render(CellFormatType::number, "0;-0;0;@*.", abc, 50.0).text, QStringLiteral("abc.."));
    // Number and currency formats use the fourth section for text, but a percentage format passes
    // the text through unchanged.
    EXPECT_EQ(render(CellFormatType::percentage, "0;-0;0;\\(@\\)", abc).text, QStringLiteral("abc"));
    // The colour tag of a text section is dropped from the text and sets no colour.
    const CellFormatResult tagged = render(CellFormatType::number, "0;-0;0;[Red]@!", abc);
    EXPECT_EQ(tagged.text, QStringLiteral("abc!"));
    EXPECT_FALSE(tagged.color.has_value());
}

// Fractions take the nearest numerator: 0.3 in eighths is 2.4, so 2/8, which is not reduced. When
// the numerator rounds to zero only the whole part remains: 5.1 in quarters is 5 and 0.4 quarters,
// shown as 5.
TEST(CellFormatEngineTest, PercentageScientificAndFraction)
{
    // A scientific code without decimals still shows two, and the exponent has at least two digits
    // even for E+0. One fraction code is written as two adjacent literals because two question
    // marks followed by a slash form a trigraph, which older C++ standards turn into a backslash.
    struct Case {
        CellFormatType type;
        const char *code;
        double value;
        const char *expected;
    } cases[] = {
        {CellFormatType::percentage, "0.0%", 0.1234, "12.3%"},
        {CellFormatType::percentage, "0%", -0.25, "-25%"},
        {CellFormatType::percentage, "0.00%", 0.5, "50.00%"},
        {CellFormatType::percentage, "%", 0.5, "50%"},
        {CellFormatType::scientific, "0.00E+00", 12345, "1.23E+04"},
        {CellFormatType::scientific, "0.00E+00", 0.00012345, "1.23E-04"},
        {CellFormatType::scientific, "0.00E+00", 1000, "1.00E+03"},
        {CellFormatType::scientific, "0.00E+00", 0, "0.00E+00"},
        {CellFormatType::scientific, "0.00e+00", 12345, "1.23e+04"},
        {CellFormatType::scientific, "0.0E+0", -12345, "-1.2E+04"},
        {CellFormatType::scientific, "0E+00", 12345, "1.23E+04"},
        {CellFormatType::scientific, "0.000E+00", 1e-120, "1.000E-120"},
        {CellFormatType::fraction, "# ?/?", 1.25, "1 1/4"},
        {CellFormatType::fraction, "# ?/?", 2.00005, "2"},
        {CellFormatType::fraction, "# ?/?", -0.5, "-1/2"},
        {CellFormatType::fraction, "# ?/8", 0.3, "2/8"},
        {CellFormatType::fraction, "# ?" "?/??", 3.14159, "3 14/99"},
        {CellFormatType::fraction, "# ?/?", 0.01, "0"},
        {CellFormatType::fraction, "0", 0.5, "1/2"},
        {CellFormatType::fraction, "# ?/4", 5.1, "5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(render(c.type, c.code, CellValue::number(c.value)).text, QString::fromUtf8(c.expected)) << c.code << " " << c.value;
}

TEST(CellFormatEngineTest, DispatchByKindAndValueType)
{
    // The general kind ignores its code, and the text kind shows the raw form, hence 5.0 for 5 and
    // a lower-case true where the other kinds write TRUE.
    EXPECT_EQ(render(CellFormatType::general, "0.00", CellValue::number(2.5)).text, QStringLiteral("2.5"));
    EXPECT_EQ(render(CellFormatType::text, "0.00", CellValue::number(5)).text, QStringLiteral("5.0"));
    EXPECT_EQ(render(CellFormatType::text, "", CellValue::boolean(true)).text, QStringLiteral("true"));
    for (CellFormatType type : {CellFormatType::number, CellFormatType::percentage, CellFormatType::fraction,
                                CellFormatType::scientific, CellFormatType::date, CellFormatType::duration}) {
        EXPECT_EQ(render(type, "0.00", CellValue::boolean(true)).text, QStringLiteral("TRUE"));
        EXPECT_EQ(render(type, "0.00", CellValue::boolean(false)).text, QStringLiteral("FALSE"));
    }
    EXPECT_EQ(render(CellFormatType::number, "0.00", CellValue::formula(QStringLiteral("=A1"))).text, QStringLiteral("=A1"));
    // A plain number is not taken for a day count, so a date format leaves it as digits.
    EXPECT_EQ(render(CellFormatType::date, "yyyy-mm-dd", CellValue::number(45000)).text, QStringLiteral("45000"));
    EXPECT_EQ(render(CellFormatType::scientific, "0.00E+00", CellValue::text(QStringLiteral("x"))).text, QStringLiteral("x"));
}

TEST(CellFormatEngineTest, LocaleTableFallsBackToUnitedStates)
{
    // Letters in the locale code match in either case: 040c here, 040C in the grouping table.
    EXPECT_EQ(FormatLocale::fromLcid(u"0407").decimalSeparator, QChar(u','));
    EXPECT_EQ(FormatLocale::fromLcid(u"040c").thousandsSeparator, QChar(u' '));
    EXPECT_EQ(FormatLocale::fromLcid(u"0809").currencySymbol, QStringLiteral("£"));
    EXPECT_TRUE(FormatLocale::fromLcid(u"0809").dayFirst);
    // Day names start with Monday; month lists are zero-based, so index 2 is March.
    EXPECT_EQ(FormatLocale::fromLcid(u"0411").dayNames.first(), QStringLiteral("月曜日"));
    EXPECT_EQ(FormatLocale::fromLcid(u"0804").monthNames.last(), QStringLiteral("十二月"));
    EXPECT_EQ(FormatLocale::fromLcid(u"0407").monthAbbreviations[2], QStringLiteral("Mrz"));
    EXPECT_EQ(FormatLocale::fromLcid(u"9999").currencySymbol, QStringLiteral("$"));
    EXPECT_EQ(CellFormatResult({QStringLiteral("5"), 0xFFFF0000}).toString(), QStringLiteral("CellFormatResult(5, color=0xffff0000)"));
    EXPECT_EQ(CellFormat(CellFormatType::number, QStringLiteral("0")).toString(), QStringLiteral("CellFormat(number, 0)"));
}
