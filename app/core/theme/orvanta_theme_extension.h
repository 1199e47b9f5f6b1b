#pragma once

#include <QMargins>
#include <QMetaType>

// The compact metrics the shared view components read from the theme
// (tree indents, menu item sizes, dropdown and radio sizes).
struct OrvantaThemeExtension {
    double treeIndentStep = 12;
    double treeBaseIndent = 4;
    double treeExpanderSize = 28;
    // left/right = horizontal, top/bottom = vertical
    QMargins menuItemPadding{8, 3, 8, 3};
    double menuItemHeight = 32;
    QMargins dropdownFieldPadding{8, 4, 8, 4};
    double radioScale = 2.0 / 3.0;
    double radioBoxWidth = 22;
    double radioRowHeight = 22;
    double radioLabelWidth = 24;
    QMargins radioRowInsets{0, 0, 0, 0};

    // The values of the program's theme.
    static OrvantaThemeExtension standard() { return {}; }

    // Linear interpolation of every number and padding (theme transitions).
    OrvantaThemeExtension lerp(const OrvantaThemeExtension &other, double t) const;

    bool operator==(const OrvantaThemeExtension &) const = default;
};
Q_DECLARE_METATYPE(OrvantaThemeExtension)
