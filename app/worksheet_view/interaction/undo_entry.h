#pragma once

#include "worksheet/core/models/cell.h"
#include "worksheet/core/models/cell_range.h"

#include <QHash>
#include <QList>
#include <optional>

namespace worksheet {

// The selection as a step saw it: anchor and focus, each possibly absent.
struct SelectionSnapshot {
    std::optional<CellCoordinate> anchor;
    std::optional<CellCoordinate> focus;
    bool operator==(const SelectionSnapshot &other) const = default;
};

using CellSnapshot = QHash<CellCoordinate, Cell>;
using SizeMap = QHash<int, double>;

// One undoable step: the cells and merged regions of its rectangle before
// and after, with the selection; size steps carry row heights or column
// widths instead of cells.
struct UndoEntry {
    QString description;
    CellRange range;
    CellSnapshot cellsBefore;
    QList<CellRange> mergesBefore;
    SelectionSnapshot selectionBefore;
    CellSnapshot cellsAfter;
    QList<CellRange> mergesAfter;
    SelectionSnapshot selectionAfter;
    std::optional<SizeMap> rowHeightsBefore;
    std::optional<SizeMap> columnWidthsBefore;
    std::optional<SizeMap> rowHeightsAfter;
    std::optional<SizeMap> columnWidthsAfter;

    QString toString() const { return QStringLiteral("UndoEntry(") + description + QStringLiteral(", ") + range.toString() + u')'; }
};

} // namespace worksheet
