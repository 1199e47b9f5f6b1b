#include "core/theme/presentation/app_theme.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(AppTheme, ExtensionValuesFallbackAndLerp)
{
    const OrvantaThemeExtension standard = OrvantaThemeExtension::standard();
    EXPECT_EQ(standard.treeIndentStep, 12);
    EXPECT_EQ(standard.treeBaseIndent, 4);
    EXPECT_EQ(standard.treeExpanderSize, 28);
    EXPECT_EQ(standard.menuItemPadding, QMargins(8, 3, 8, 3));
    EXPECT_EQ(standard.menuItemHeight, 32);
    EXPECT_EQ(standard.dropdownFieldPadding, QMargins(8, 4, 8, 4));
    EXPECT_DOUBLE_EQ(standard.radioScale, 2.0 / 3.0);
    EXPECT_EQ(standard.radioLabelWidth, 24);

    QWidget parent;
    QWidget child(&parent);
    EXPECT_EQ(orvantaTheme(&child), standard);
    OrvantaThemeExtension wide = standard;
    wide.treeIndentStep = 20;
    wide.menuItemPadding = QMargins(16, 5, 16, 5);
    setOrvantaThemeExtension(&parent, wide);
    EXPECT_EQ(orvantaTheme(&child).treeIndentStep, 20);

    const OrvantaThemeExtension half = standard.lerp(wide, 0.5);
    EXPECT_EQ(half.treeIndentStep, 16);
    EXPECT_EQ(half.menuItemPadding, QMargins(12, 4, 12, 4));
    EXPECT_EQ(standard.lerp(wide, 0), standard);

    EXPECT_EQ(appTheme().palette.color(QPalette::Highlight), QColor(0x3D, 0x5A, 0x80));
    EXPECT_EQ(orvantaFont(OrvantaTextStyle::titleLarge).pixelSize(), 16);
    EXPECT_EQ(orvantaFont(OrvantaTextStyle::dialogTitle).weight(), QFont::DemiBold);
}

} // namespace
