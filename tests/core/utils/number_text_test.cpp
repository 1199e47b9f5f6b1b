#include "core/utils/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(NumberTextTest, RoundsHalvesAwayFromZeroOfTheExactBinaryValue)
{
    struct Case {
        double value;
        int decimals;
        const char *text;
    };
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
    EXPECT_EQ(numtext::shortestDecimal(5, true), QStringLiteral("5.0"));
    EXPECT_EQ(numtext::shortestDecimal(5, false), QStringLiteral("5"));
    EXPECT_EQ(numtext::shortestDecimal(1e21, true), QStringLiteral("1e+21"));
    EXPECT_EQ(numtext::shortestDecimal(123456789012.0, false), QStringLiteral("123456789012"));
    EXPECT_EQ(numtext::shortestDecimal(-0.25, true), QStringLiteral("-0.25"));
}

TEST(NumberTextTest, ReadsDecimalNumbersStrictly)
{
    const std::pair<const char *, std::optional<double>> cases[] = {
        {"12", 12.0},   {"-2.5", -2.5}, {"+3", 3.0},        {".5", 0.5},          {"5.", 5.0},
        {"1e5", 1e5},   {"2E-3", 2e-3}, {"", std::nullopt}, {"1.2.3", std::nullopt}, {"1e", std::nullopt},
        {" 1", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
        {"-", std::nullopt}, {"1,5", std::nullopt},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(numtext::parseDecimal(QString::fromUtf8(text)), value) << text;
}

} // namespace
