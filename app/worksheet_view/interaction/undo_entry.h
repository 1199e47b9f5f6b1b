#pragma once

#include "worksheet/core/models/cell.h"
#include "worksheet/core/models/cell_range.h"

#include <QHash>
#include <QList>
#include <optional>
#include <utility>
#include <vector>

namespace worksheet {

// The selection as a step saw it: anchor and focus, each possibly absent.
struct SelectionSnapshot {
    std::optional<CellCoordinate> anchor;
    std::optional<CellCoordinate> focus;
    bool operator==(const SelectionSnapshot &other) const = default;
};

// The occupied cells of a rectangle, part by part in flat lists; each
// distinct style is kept once. A step over a large block copies a few
// numbers per cell rather than a whole cell in a map.
struct CellSnapshot {
    std::vector<std::pair<CellCoordinate, CellValue>> values;
    std::vector<std::pair<CellCoordinate, quint32>> styles; // index into palette
    std::vector<CellStyle> palette;
    std::vector<std::pair<CellCoordinate, CellFormat>> formats;
    std::vector<std::pair<CellCoordinate, RichText>> richText;

    bool isEmpty() const { return values.empty() && styles.empty() && formats.empty() && richText.empty(); }
    // The parts of one cell, or none (for tests and diagnostics).
    std::optional<Cell> cellAt(CellCoordinate cell) const;
};
using SizeMap = QHash<int, double>;

// One undoable step: the cells and merged regions of its rectangle before
// and after, with the selection; size steps carry row heights or column
// widths instead of cells.
struct UndoEntry {
    QString description;
    CellRange range;
    CellSnapshot cellsBefore{};
    QList<CellRange> mergesBefore{};
    SelectionSnapshot selectionBefore{};
    CellSnapshot cellsAfter{};
    QList<CellRange> mergesAfter{};
    SelectionSnapshot selectionAfter{};
    std::optional<SizeMap> rowHeightsBefore{};
    std::optional<SizeMap> columnWidthsBefore{};
    std::optional<SizeMap> rowHeightsAfter{};
    std::optional<SizeMap> columnWidthsAfter{};

    QString toString() const { return QStringLiteral("UndoEntry(") + description + QStringLiteral(", ") + range.toString() + u')'; }
};

} // namespace worksheet
