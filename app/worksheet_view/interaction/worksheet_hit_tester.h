/*
 * Declares the hit test result and the tester that produces it. The tester keeps the layout, the
 * unzoomed header sizes and the freeze configuration, while position, scroll and zoom are passed
 * in on each call. A result carries a coordinate for kinds tied to a cell and an index for kinds
 * tied to a row or column, so callers look at type first.
 */
#pragma once

#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet/core/models/freeze_config.h"

#include <QPointF>
#include <optional>

namespace worksheet {

// The numeric order is used by toString to look up names, so enumerators cannot be moved without
// changing that table too.
enum class HitTestType { none, cell, rowHeader, columnHeader, rowResizeHandle, columnResizeHandle, fillHandle, selectionBorder,
                         selectionHandle, cornerCell };

// What lies under a pointer position of the grid view.
struct WorksheetHitTestResult {
    HitTestType type = HitTestType::none;
    std::optional<CellCoordinate> coordinate;
    // Holds a row index for row kinds and a column index for column kinds; type tells which.
    std::optional<int> index;

    static WorksheetHitTestResult none() { return {}; }
    static WorksheetHitTestResult ofCell(HitTestType type, CellCoordinate cell) { return {type, cell, std::nullopt}; }
    static WorksheetHitTestResult ofIndex(HitTestType type, int index) { return {type, std::nullopt, index}; }

    // The corner cell counts as a header, but the resize handles do not, although they lie inside
    // the header bands.
    bool isHeader() const { return type == HitTestType::rowHeader || type == HitTestType::columnHeader || type == HitTestType::cornerCell; }
    bool operator==(const WorksheetHitTestResult &other) const = default;
    QString toString() const;
};

// Maps view positions (header bands included, logical screen pixels) to
// cells, headers, resize handles, the fill handle and the selection border.
// Scroll offsets are screen pixels.
class WorksheetHitTester {
public:
    // The layout is kept as a bare pointer and is not owned, so it must outlive the tester. Header
    // sizes are given at zoom 1.
    WorksheetHitTester(const LayoutSolver *layout, double rowHeaderWidth, double columnHeaderHeight, FreezeConfig freezeConfig)
        : _layout(layout), _rowHeaderWidth(rowHeaderWidth), _columnHeaderHeight(columnHeaderHeight), _freezeConfig(freezeConfig)
    {
    }

    void setFreezeConfig(FreezeConfig config) { _freezeConfig = config; }
    const LayoutSolver *layout() const { return _layout; }

    // Handle size and tolerances are screen pixels. With the default size of 0 no selection handle
    // is ever reported.
    WorksheetHitTestResult hitTest(QPointF position, QPointF scroll, double zoom, const std::optional<CellRange> &selectionRange = std::nullopt,
                                   double selectionHandleSize = 0, double resizeHandleTolerance = 4,
                                   double selectionBorderTolerance = 4) const;
    QPointF screenToWorksheet(QPointF position, QPointF scroll, double zoom) const;
    // Scroll comes first here but second in screenToWorksheet; both arguments are QPointF, so
    // swapping them still compiles.
    QPointF worksheetToScreen(QPointF scroll, QPointF worksheet, double zoom) const;
    // The range's rectangle in view coordinates.
    QRectF rangeScreenRect(const CellRange &range, QPointF scroll, double zoom) const;

private:
    double frozenWidth() const;
    double frozenHeight() const;

    const LayoutSolver *_layout;
    double _rowHeaderWidth;
    double _columnHeaderHeight;
    FreezeConfig _freezeConfig;
};

} // namespace worksheet
