#pragma once

#include "worksheet/core/models/cell_range.h"
#include "worksheet/core/models/cell_style.h"

#include <optional>

namespace worksheet {

// One cell reference found in a formula text, with its highlight colour.
struct FormulaToken {
    int start = 0;    // offset of the first character
    int end = 0;      // offset just after the last character
    QString text;     // as written, sheet prefix included
    CellCoordinate cell;
    std::optional<CellRange> range;
    Argb color = 0;

    bool operator==(const FormulaToken &other) const = default;
    QString toString() const
    {
        return QStringLiteral("FormulaToken(%1, %2..%3)").arg(text).arg(start).arg(end);
    }
};

} // namespace worksheet
