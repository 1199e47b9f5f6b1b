/*
 * Checks how numbers are written, rounded and read, for general text and for grid cells. Rounding
 * works on the exact value a double stores, with ties going away from zero. The table tests fix
 * single results, while the tie test compares the library with an independent digit-by-digit
 * rounding over many magnitudes.
 */
#include "core/utils/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(NumberTextTest, RoundsHalvesAwayFromZeroOfTheExactBinaryValue)
{
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
    // 0.125 is stored exactly, so it is a true tie and gives 0.13. 2.675 is stored slightly below
    // its decimal form and gives 2.67. A negative value that rounds to zero loses its sign here:
    // -0.001 gives 0.00.
    const Case cases[] = {
        {0.125, 2, "0.13"},  {-0.125, 2, "-0.13"}, {2.675, 2, "2.67"},  {1.005, 2, "1.00"},
        {2.5, 0, "3"},       {-2.5, 0, "-3"},      {1.4, 0, "1"},       {0.5, 0, "1"},
        {10.5, 2, "10.50"},  {-0.001, 2, "0.00"},  {7, 2, "7.00"},      {1e20, 2, "100000000000000000000.00"},
        {123.455, 2, "123.45"}, {0.045, 2, "0.04"}, {-1.5, 0, "-2"},    {0.0, 0, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numtext::fixedDecimals(c.value, c.decimals).toStdString(), c.text) << c.value;
    EXPECT_DOUBLE_EQ(numtext::roundHalfAwayFromZero(0.125, 2), 0.13);
    EXPECT_DOUBLE_EQ(numtext::roundHalfAwayFromZero(2.675, 2), 2.67);
    EXPECT_EQ(numtext::fixedDecimals(std::numeric_limits<double>::quiet_NaN(), 2), QStringLiteral("nan"));
}

TEST(NumberTextTest, WritesShortestRoundTripTexts)
{
    EXPECT_EQ(numtext::shortest(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(numtext::shortest(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    // The flag adds `.0` to whole numbers only. A text in exponent form stays as it is even with
    // the flag on.
    EXPECT_EQ(numtext::shortestDecimal(5, true), QStringLiteral("5.0"));
    EXPECT_EQ(numtext::shortestDecimal(5, false), QStringLiteral("5"));
    EXPECT_EQ(numtext::shortestDecimal(1e21, true), QStringLiteral("1e+21"));
    EXPECT_EQ(numtext::shortestDecimal(123456789012.0, false), QStringLiteral("123456789012"));
    EXPECT_EQ(numtext::shortestDecimal(-0.25, true), QStringLiteral("-0.25"));
}

TEST(NumberTextTest, ReadsDecimalNumbersStrictly)
{
    // The whole text must be a number. Digits may be missing on one side of the point, but spaces,
    // a comma, hexadecimal, `inf` and `nan` give no value, which stays distinct from zero.
    const std::pair<const char *, std::optional<double>> cases[] = {
        {"12", 12.0},   {"-2.5", -2.5}, {"+3", 3.0},        {".5", 0.5},          {"5.", 5.0},
        {"1e5", 1e5},   {"2E-3", 2e-3}, {"", std::nullopt}, {"1.2.3", std::nullopt}, {"1e", std::nullopt},
        {" 1", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
        {"-", std::nullopt}, {"1,5", std::nullopt},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(numtext::parseDecimal(QString::fromUtf8(text)), value) << text;
}

// The rounding written independently: the exact expansion of the double
// (every finite double has at most 1074 fractional binary digits, hence as
// many decimal ones), then half away from zero on its digits.
std::string exactlyRounded(double value, int decimals)
{
    // The longest text has 309 integer digits, a point and 1074 decimals, 1384 characters in all,
    // so it fits.
    std::vector<char> buf(1500);
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed, 1074);
    const std::string text(buf.data(), res.ptr);
    const auto dot = text.find('.');
    // Keeps the digits without the point. For 0.125 with 2 decimals this is `012`; the next digit
    // is 5, so it becomes `013` and finally `0.13`.
    std::string digits = text.substr(0, dot) + text.substr(dot + 1, size_t(decimals));
    // The expansion is exact, so the first dropped digit alone tells whether the rest is at least
    // half.
    if (text[dot + 1 + size_t(decimals)] >= '5') {
        int i = int(digits.size()) - 1;
        // Carries through trailing nines. For 9.5 with no decimals, `9` turns into `0`, the index
        // runs below zero and a leading 1 makes `10`.
        for (; i >= 0 && digits[size_t(i)] == '9'; --i)
            digits[size_t(i)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[size_t(i)];
    }
    if (decimals > 0)
        digits.insert(digits.size() - size_t(decimals), ".");
    // The sign is kept even for a result of zero. The tie test only passes magnitudes of at least
    // 1, where `gridFixed` and `fixedDecimals` agree on the sign.
    return (std::signbit(value) ? "-" : "") + digits;
}

// Exact ties at every magnitude: 2^k plus an odd number of halves of the
// last kept place, where the double still holds them exactly. Formula texts
// and grid texts round them alike, away from zero, and so does the value.
TEST(NumberTextTest, ExactTiesRoundAwayFromZeroAtEveryMagnitude)
{
    int checked = 0;
    for (int decimals = 0; decimals <= 3; ++decimals) {
        const double half = 0.5 / std::pow(10.0, decimals);
        // More decimals need more bits below the point, so the largest power falls from 48 with no
        // decimals to 36 with three.
        for (int k = 0; k <= 52 - 4 * (decimals + 1); ++k) {
            for (int odd : {1, 3, 5, 7, 9}) {
                for (double sign : {1.0, -1.0}) {
                    const double value = sign * (std::ldexp(1.0, k) + odd * half);
                    // Subtracting the power gives back the added part only if the sum was not
                    // rounded. With one decimal, 1 + 0.25 passes, while 1 + 0.05 does not and is
                    // skipped.
                    if (std::fabs(value) - std::ldexp(1.0, k) != odd * half)
                        continue; // not held exactly
                    const std::string expected = exactlyRounded(value, decimals);
                    ASSERT_EQ(numtext::gridFixed(value, decimals).toStdString(), expected) << value;
                    ASSERT_EQ(numtext::fixedDecimals(value, decimals).toStdString(), expected) << value;
                    // `strtod` gives the double nearest to the expected text, so the values are
                    // compared exactly.
                    ASSERT_EQ(numtext::roundHalfAwayFromZero(value, decimals), std::strtod(expected.c_str(), nullptr))
                        << value;
                    ++checked;
                }
            }
        }
    }
    // Guards against the skip emptying the loops. With no decimals no sum is skipped, which alone
    // gives 49 * 5 * 2 = 490 checks.
    EXPECT_GT(checked, 300);
    EXPECT_EQ(numtext::gridFixed(70368744177664.125, 2), QStringLiteral("70368744177664.13"));
    EXPECT_EQ(numtext::gridFixed(1125899906842624.25, 1), QStringLiteral("1125899906842624.3"));
    EXPECT_EQ(numtext::fixedDecimals(70368744177664.125, 2), QStringLiteral("70368744177664.13"));
    EXPECT_EQ(numtext::gridFixed(9.5, 0), QStringLiteral("10"));
    EXPECT_EQ(numtext::gridFixed(0.5, 0), QStringLiteral("1"));
}

// Whole numbers that fit 64 bits show their own digits in the grid.
TEST(NumberTextTest, GridShortestWritesWholeNumbersWithTheirOwnDigits)
{
    EXPECT_EQ(numtext::gridShortest(std::ldexp(1.0, 60)), QStringLiteral("1152921504606846976"));
    EXPECT_EQ(numtext::gridShortest(-std::ldexp(1.0, 62)), QStringLiteral("-4611686018427387904"));
    // The literal is 2^53 + 1, which no double holds; it is already stored as the even neighbour
    // ending in 992.
    EXPECT_EQ(numtext::gridShortest(9007199254740993.0), QStringLiteral("9007199254740992"));
    // 2^64 no longer fits 64 bits, so the shortest round-trip digits are padded with zeros instead
    // of showing the exact 18446744073709551616.
    EXPECT_EQ(numtext::gridShortest(std::ldexp(1.0, 64)), QStringLiteral("18446744073709552000"));
    EXPECT_EQ(numtext::gridShortest(1e21), QStringLiteral("1e+21"));
    EXPECT_EQ(numtext::gridShortest(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(numtext::gridDefaultDoubleText(5), QStringLiteral("5.0"));
}

TEST(NumberTextTest, GridFixedRoundsTheExactBinaryValueHalfAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char *expected;
    } cases[] = {
        {2.5, 0, "3"},     {3.5, 0, "4"},        {-2.5, 0, "-3"},     {0.125, 2, "0.13"},  {0.375, 2, "0.38"},
        {1.005, 2, "1.00"}, {2.675, 2, "2.67"},  {1.25, 1, "1.3"},    {0.5, 0, "1"},       {1234.5, 0, "1235"},
        {-0.001, 2, "-0.00"}, {0, 3, "0.000"},   {1e21, 0, "1000000000000000000000"},    {0.1, 20, "0.10000000000000000555"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numtext::gridFixed(c.value, c.decimals), QString::fromLatin1(c.expected)) << c.value << " " << c.decimals;
}

} // namespace
