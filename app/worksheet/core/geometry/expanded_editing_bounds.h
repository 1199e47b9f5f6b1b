#pragma once

#include <QRectF>

namespace worksheet {

// The rectangle the in-cell editor covers and the last column and row under
// it (the cell's own on the axis that does not grow).
struct ExpandedEditingBounds {
    QRectF rect;
    int lastColumn = 0;
    int lastRow = 0;

    bool operator==(const ExpandedEditingBounds &other) const = default;
};

} // namespace worksheet
