#pragma once

#include "worksheet/core/models/cell_format.h"
#include "worksheet/core/models/format_locale.h"

#include <optional>

namespace worksheet {

// Rendering of values through spreadsheet-style format codes. Stateless:
// each call parses its code again (codes are short and only visible cells
// are rendered, so nothing is cached).
class CellFormatEngine {
public:
    static CellFormatResult formatRich(const CellFormat &format, const CellValue &value, std::optional<double> availableWidth);

    // The pieces, exposed for the date renderer and for tests.
    static CellFormatResult formatWithSections(QStringView code, double value, std::optional<double> width);
    static QString formatNumericCode(QStringView code, const FormatLocale &locale, double value);
    static QString formatPercentage(QStringView code, double value);
    static QString formatScientific(QStringView code, double value);
    static QString formatFraction(QStringView code, double value);
    static QString formatTextSection(QStringView code, const QString &text, std::optional<double> width);
    // Colour N (1..56) of the default palette, opaque; none outside.
    static std::optional<Argb> paletteColor(int index);
};

} // namespace worksheet
