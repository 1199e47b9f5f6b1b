/*
 * Checks the text written for a double: magnitudes below 1e-12 and negative zero become "0", while
 * other values keep the digits that identify them, in plain notation from 0.000001 up to below
 * 1e21 and with an exponent outside that range.
 */
#include "features/summary_reports/domain/summary_exchange_value_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(SummaryExchangeValueText, WritesTheNumberTextOfSummaryFiles)
{
    // The literal 9007199254740993.0 has no double of its own and is already 9007199254740992 when
    // passed.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1e-13, "0"},
        {-9.99e-13, "0"},
        {1e-12, "1e-12"},
        {12.0, "12"},
        {-3.0, "-3"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123.5, "123.5"},
        {-0.25, "-0.25"},
        {1e-6, "0.000001"},
        {1e-7, "1e-7"},
        {2.5e-8, "2.5e-8"},
        {-1.5e-7, "-1.5e-7"},
        {9007199254740993.0, "9007199254740992"},
        {1e20, "100000000000000000000"},
        {123456789012345678901.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {-1.5e21, "-1.5e+21"},
        {1.2345e300, "1.2345e+300"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(summaryExchangeValueText(c.value).toStdString(), c.text) << c.value;
}
