/*
 * Blends two sets of metrics field by field, with fractions kept for the doubles and whole pixels
 * for the margins.
 */
#include "core/theme/orvanta_theme_extension.h"

#include <cmath>

namespace {

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate.
double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

// QMargins holds integers, so the blend is rounded, halves away from zero: 3 to 4 at 0.5 gives 4.
int mixInt(int a, int b, double t)
{
    return int(std::lround(mix(a, b, t)));
}

QMargins mixMargins(const QMargins &a, const QMargins &b, double t)
{
    return QMargins(mixInt(a.left(), b.left(), t), mixInt(a.top(), b.top(), t), mixInt(a.right(), b.right(), t),
                    mixInt(a.bottom(), b.bottom(), t));
}

} // namespace

OrvantaThemeExtension OrvantaThemeExtension::lerp(const OrvantaThemeExtension &other, double t) const
{
    // Starts from the default metrics, so a field added to the struct needs its own line here or
    // it keeps its default during a blend. A height going from 32 to 40 is 34 at t = 0.25.
    OrvantaThemeExtension r;
    r.treeIndentStep = mix(treeIndentStep, other.treeIndentStep, t);
    r.treeBaseIndent = mix(treeBaseIndent, other.treeBaseIndent, t);
    r.treeExpanderSize = mix(treeExpanderSize, other.treeExpanderSize, t);
    r.menuItemPadding = mixMargins(menuItemPadding, other.menuItemPadding, t);
    r.menuItemHeight = mix(menuItemHeight, other.menuItemHeight, t);
    r.dropdownFieldPadding = mixMargins(dropdownFieldPadding, other.dropdownFieldPadding, t);
    r.radioScale = mix(radioScale, other.radioScale, t);
    r.radioBoxWidth = mix(radioBoxWidth, other.radioBoxWidth, t);
    r.radioRowHeight = mix(radioRowHeight, other.radioRowHeight, t);
    r.radioLabelWidth = mix(radioLabelWidth, other.radioLabelWidth, t);
    r.radioRowInsets = mixMargins(radioRowInsets, other.radioRowInsets, t);
    return r;
}
