/*
 * Supplies the compact data-entry look, turns a requested font family into an installed one, and
 * hashes the style structs. A font request runs from gridFont through resolveFontFamily, which
 * first asks resolveFontPackage whether the name is the grid's own. The theme's qHash folds in its
 * selection and header styles through the other two overloads, and together the three cover the
 * same fields as the defaulted operator==.
 */
#include "worksheet_view/view/worksheet_theme.h"

#include <QFontDatabase>
#include <QStringList>
#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace worksheet {

WorksheetThemeData WorksheetThemeData::dataEntry()
{
    WorksheetThemeData theme;
    theme.fontSize = 11.0;
    // Zero sizes take the headers away here; showHeaders keeps its default of true.
    theme.rowHeaderWidth = 0.0;
    theme.columnHeaderHeight = 0.0;
    theme.showNumberOverflow = false;
    theme.selectionStyle.fillColor = 0x330078D4;
    theme.selectionStyle.borderWidth = 2.0;
    theme.selectionStyle.focusBorderColor = 0xFF7AA8A8;
    theme.selectionStyle.focusBorderWidth = 2.0;
    return theme;
}

std::optional<QString> WorksheetThemeData::resolveFontPackage(const QString &family)
{
    if (family == QLatin1String("Roboto"))
        return QStringLiteral("worksheet");
    return std::nullopt;
}

QString WorksheetThemeData::resolveFontFamily(const QString &family)
{
    // A family other than Roboto comes back unchanged, with no check that it is installed.
    if (!resolveFontPackage(family))
        return family;
    // Looked up once: the font list does not change while the program runs.
    static const QString resolved = [] {
        // The font database needs a QGuiApplication, so the first lookup must come after one
        // exists.
        const QStringList families = QFontDatabase::families();
        if (families.contains(QStringLiteral("Roboto")))
            return QStringLiteral("Roboto");
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return resolved;
}

// Sizes round to whole pixels: 12.5 becomes 13, and 0.3 would become 0 but is raised to 1 because
// QFont rejects sizes below one.
QFont WorksheetThemeData::gridFont(const QString &family, double pixelSize, int weight)
{
    QFont font(resolveFontFamily(family));
    font.setStyleStrategy(QFont::PreferDefault);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Pixel sizes keep text independent of the screen's DPI; zoomed text is
    // drawn at the unzoomed size under a scaled painter.
    font.setPixelSize(std::max(1, int(std::round(pixelSize))));
    // QFont takes weights from 1 to 1000; 0 becomes 1 and 1200 becomes 1000.
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    return font;
}

size_t qHash(const SelectionStyle &s, size_t seed) noexcept
{
    return qHashMulti(seed, s.fillColor, s.borderColor, s.borderWidth, s.focusFillColor, s.focusBorderColor, s.focusBorderWidth,
                      s.fillHandleColor, s.fillHandleSize, s.fillPreviewColor, s.fillPreviewBorderColor);
}

size_t qHash(const HeaderStyle &s, size_t seed) noexcept
{
    return qHashMulti(seed, s.backgroundColor, s.selectedBackgroundColor, s.textColor, s.selectedTextColor, s.borderColor,
                      s.borderWidth, s.fontSize, s.fontWeight, s.fontFamily);
}

size_t qHash(const WorksheetThemeData &t, size_t seed) noexcept
{
    // The first result seeds the second call, so both groups of fields count.
    seed = qHashMulti(seed, t.selectionStyle, t.headerStyle, t.gridlineColor, t.gridlineWidth, t.cellBackgroundColor, t.textColor,
                      t.fontSize, t.fontFamily);
    return qHashMulti(seed, t.rowHeaderWidth, t.columnHeaderHeight, t.defaultRowHeight, t.defaultColumnWidth, t.cellPadding,
                      t.showGridlines, t.showHeaders, t.showNumberOverflow);
}

} // namespace worksheet
