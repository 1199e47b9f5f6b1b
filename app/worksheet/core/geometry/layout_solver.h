#pragma once

#include "worksheet/core/data/merged_cell_registry.h"
#include "worksheet/core/geometry/span_list.h"

#include <QRectF>
#include <optional>

namespace worksheet {

// Geometry of one grid in content pixels (zoom 1, from the top-left corner
// of the first cell, no headers, no scrolling) over a row and a column span
// list and the grid's merged regions. The registry is read at every call,
// so later merges are seen at once; it can be replaced when the view gets
// another store of the same size.
class LayoutSolver {
public:
    LayoutSolver(SpanList rows, SpanList columns, const MergedCellRegistry *mergedCells);

    const SpanList &rows() const { return _rows; }
    const SpanList &columns() const { return _columns; }
    const MergedCellRegistry *mergedCells() const { return _mergedCells; }
    void setMergedCells(const MergedCellRegistry *mergedCells) { _mergedCells = mergedCells; }

    // The whole region's rectangle for a merged cell.
    QRectF getCellBounds(CellCoordinate cell) const;
    QRectF getRangeBounds(const CellRange &range) const;

    double getRowTop(int row) const { return _rows.positionAt(row); }
    double getRowHeight(int row) const { return _rows.sizeAt(row); }
    double getRowEnd(int row) const { return _rows.positionAt(row) + _rows.sizeAt(row); }
    double getColumnLeft(int column) const { return _columns.positionAt(column); }
    double getColumnWidth(int column) const { return _columns.sizeAt(column); }
    double getColumnEnd(int column) const { return _columns.positionAt(column) + _columns.sizeAt(column); }
    int getRowAt(double y) const { return _rows.indexAtPosition(y); }
    int getColumnAt(double x) const { return _columns.indexAtPosition(x); }
    int rowCount() const { return _rows.count(); }
    int columnCount() const { return _columns.count(); }

    // Repeated queries with the same arguments reuse the last answer.
    SpanRange getVisibleRows(double offset, double extent);
    SpanRange getVisibleColumns(double offset, double extent);

    void setRowHeight(int row, double height);
    void setColumnWidth(int column, double width);

    double totalHeight() const { return _rows.totalSize(); }
    double totalWidth() const { return _columns.totalSize(); }

private:
    struct Memo {
        std::optional<double> offset;
        std::optional<double> extent;
        std::optional<SpanRange> range;
    };
    static SpanRange visible(const SpanList &spans, Memo &memo, double offset, double extent);

    SpanList _rows;
    SpanList _columns;
    const MergedCellRegistry *_mergedCells;
    Memo _rowMemo;
    Memo _columnMemo;
};

} // namespace worksheet
