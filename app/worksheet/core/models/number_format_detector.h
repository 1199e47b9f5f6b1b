#pragma once

#include "worksheet/core/models/cell_format.h"

#include <optional>
#include <utility>

namespace worksheet {

// The format that reproduces a typed percentage, dollar amount or
// comma-grouped number, with the number it stands for.
class NumberFormatDetector {
public:
    static std::optional<std::pair<CellFormat, CellValue>> detect(const QString &text);
    // A number grouped by "," with "." as decimal point ("-1,234.5").
    static std::optional<double> parseFormattedNumber(QStringView text);
};

} // namespace worksheet
