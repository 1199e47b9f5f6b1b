#pragma once

#include "worksheet/core/models/cell_style.h"

#include <QFont>
#include <QString>
#include <optional>

namespace worksheet {

// How the selection is drawn.
struct SelectionStyle {
    Argb fillColor = 0x220078D4;
    Argb borderColor = 0xFF0078D4;
    double borderWidth = 1.0;
    Argb focusFillColor = 0x00000000;
    Argb focusBorderColor = 0xFF0078D4;
    double focusBorderWidth = 1.0;
    Argb fillHandleColor = 0xFF0078D4;
    double fillHandleSize = 6.0;
    Argb fillPreviewColor = 0x110078D4;
    Argb fillPreviewBorderColor = 0x880078D4;

    bool operator==(const SelectionStyle &other) const = default;
};

// How the row and column headers are drawn.
struct HeaderStyle {
    Argb backgroundColor = 0xFFF5F5F5;
    Argb selectedBackgroundColor = 0xFFE0E0E0;
    Argb textColor = 0xFF616161;
    Argb selectedTextColor = 0xFF212121;
    Argb borderColor = 0xFFD0D0D0;
    double borderWidth = 1.0;
    double fontSize = 12.0; // times the zoom when drawn
    int fontWeight = 500;
    QString fontFamily = QStringLiteral("Roboto");

    bool operator==(const HeaderStyle &other) const = default;
};

// The grid's look. The data-entry screen's look is dataEntry(): smaller
// text, no lettered or numbered headers, its own selection colours.
struct WorksheetThemeData {
    SelectionStyle selectionStyle;
    HeaderStyle headerStyle;
    Argb gridlineColor = 0xFFD4D4D4;
    double gridlineWidth = 1.0;
    Argb cellBackgroundColor = 0xFFFFFFFF;
    Argb textColor = 0xFF000000;
    double fontSize = 14.0;
    QString fontFamily = QStringLiteral("Roboto");
    double rowHeaderWidth = 50.0;
    double columnHeaderHeight = 24.0;
    double defaultRowHeight = 24.0;
    double defaultColumnWidth = 100.0;
    double cellPadding = 4.0;
    bool showGridlines = true;
    bool showHeaders = true;
    // Numbers, booleans, dates and durations too wide for their cell show "######".
    bool showNumberOverflow = true;

    static WorksheetThemeData dataEntry();

    bool operator==(const WorksheetThemeData &other) const = default;

    // "Roboto" is the grid's own font; every other family is the system's.
    static std::optional<QString> resolveFontPackage(const QString &family);
    // The installed family that stands for the requested one: Roboto when the
    // system has it, the system sans font otherwise.
    static QString resolveFontFamily(const QString &family);
    // A font of the family at a whole pixel size.
    static QFont gridFont(const QString &family, double pixelSize, int weight = 400);
};

size_t qHash(const SelectionStyle &style, size_t seed = 0) noexcept;
size_t qHash(const HeaderStyle &style, size_t seed = 0) noexcept;
size_t qHash(const WorksheetThemeData &theme, size_t seed = 0) noexcept;

} // namespace worksheet
