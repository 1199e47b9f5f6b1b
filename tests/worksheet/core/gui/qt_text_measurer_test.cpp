/*
 * Checks real font measurements by comparison, since exact sizes depend on the font the platform
 * supplies.
 */
#include "worksheet/core/gui/qt_text_measurer.h"

#include <gtest/gtest.h>

using namespace worksheet;

TEST(QtTextMeasurerTest, WidthGrowsWithTextAndWrappingAddsLines)
{
    const QtTextMeasurer measurer(QStringLiteral("Roboto"), 14);
    const TextRunStyle plain;
    const double one = measurer.singleLineWidth(QStringLiteral("x"), plain);
    const double ten = measurer.singleLineWidth(QString(10, u'x'), plain);
    EXPECT_GT(one, 0);
    EXPECT_GT(ten, one * 5);
    EXPECT_EQ(measurer.singleLineWidth(QString(), plain), 0);

    // Width 1000 leaves ample room, so the extra height in the line break check comes from the
    // break alone.
    const double oneLine = measurer.wrappedHeight(QStringLiteral("abc"), plain, 1000);
    EXPECT_GT(oneLine, 0);
    EXPECT_GT(measurer.wrappedHeight(QStringLiteral("abc\ndef"), plain, 1000), oneLine * 1.5);
    // The limit is only ten x wide, too narrow for these 22 characters, so they must wrap.
    EXPECT_GT(measurer.wrappedHeight(QStringLiteral("alpha beta gamma delta"), plain, ten), oneLine * 1.5);

    TextRunStyle large;
    large.fontSize = 28;
    EXPECT_GT(measurer.singleLineWidth(QString(10, u'x'), large), ten * 1.5);
    TextRunStyle bold;
    bold.fontWeight = 700;
    EXPECT_TRUE(measurer.fontFor(bold).bold());
}
