#pragma once

#include "worksheet/core/data/merged_cell_registry.h"

#include <QObject>
#include <optional>

namespace worksheet {

// Which cells are selected: an anchor (where the selection began) and a
// focus (the active cell). Merge-aware: single cells resolve to their merged
// region's anchor and the selected range widens over every region it meets.
// Listeners (changed) run synchronously after each change.
class SelectionController : public QObject {
    Q_OBJECT
public:
    explicit SelectionController(QObject *parent = nullptr) : QObject(parent) {}

    const std::optional<CellCoordinate> &anchor() const { return _anchor; }
    const std::optional<CellCoordinate> &focus() const { return _focus; }
    const MergedCellRegistry *mergedCells() const { return _mergedCells; }
    void setMergedCells(const MergedCellRegistry *mergedCells) { _mergedCells = mergedCells; }
    bool hasSelection() const { return _anchor && _focus; }

    void selectCell(CellCoordinate cell);
    void selectRange(const CellRange &range);
    void extendSelection(CellCoordinate cell);
    void moveFocus(int rowDelta, int columnDelta, bool extend, int rowCount, int columnCount);
    void selectRow(int row, int columnCount);
    void selectColumn(int column, int rowCount);
    void clampToGrid(int rowCount, int columnCount);
    void clear();
    std::optional<CellRange> selectedRange() const;

signals:
    void changed();

private:
    CellCoordinate resolve(CellCoordinate cell) const { return _mergedCells ? _mergedCells->resolveAnchor(cell) : cell; }

    std::optional<CellCoordinate> _anchor;
    std::optional<CellCoordinate> _focus;
    const MergedCellRegistry *_mergedCells = nullptr;
};

} // namespace worksheet
