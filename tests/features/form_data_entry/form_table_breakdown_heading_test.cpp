// The heading the breakdown panel's printouts carry.
#include "features/form_data_entry/domain/form_table_summary_breakdown_print_heading.h"

#include <gtest/gtest.h>

namespace {

// The year, storage and level are joined by " - ", while the summary follows the level after a
// colon. Without a level the summary takes the dash instead: 2025 and " Свод " give "2025 - Свод".
TEST(BreakdownPrintHeadingTest, PartsThatAreBlankAreLeftOut)
{
    const struct {
        // A missing value, an empty string and one made of spaces all count as blank; other values
        // are trimmed.
        std::optional<QString> storage, level, summary;
        std::optional<int> year;
        QString heading;
    } cases[] = {
        {QStringLiteral("Основная база"), QStringLiteral("Годовой"), QStringLiteral("Свод района"), 2024,
         QStringLiteral("2024 - Основная база - Годовой: Свод района")},
        {QStringLiteral("  База  "), QStringLiteral(" Годовой "), QStringLiteral("  "), 2024,
         QStringLiteral("2024 - База - Годовой")},
        {std::nullopt, QString(), QStringLiteral(" Свод "), 2025, QStringLiteral("2025 - Свод")},
        {QStringLiteral(""), std::nullopt, std::nullopt, 2023, QStringLiteral("2023")},
        {QStringLiteral("База"), QStringLiteral("Квартальный"), QStringLiteral("Свод"), std::nullopt,
         QStringLiteral("База - Квартальный: Свод")},
    };
    // The expected heading is printed on failure to show which case broke.
    for (const auto &k : cases)
        EXPECT_EQ(formTableSummaryBreakdownPrintHeading(k.storage, k.level, k.summary, k.year), k.heading)
            << k.heading.toStdString();
}

} // namespace
