/*
 * Holds the state of one pointer drag and the callbacks through which the grid is told of its
 * results. Updates count only after onDragStart, and onDragEnd or cancelDrag must close the drag,
 * as the modes stay set until then. The hit tester and the selection are plain pointers that are
 * not owned here, so they must outlive the handler.
 */
#pragma once

#include "worksheet_view/interaction/fill_drag_handler.h"
#include "worksheet_view/interaction/selection_controller.h"

#include <functional>

namespace worksheet {

// The grid's pointer state machine: selecting (cells, headers, touch
// handles), resizing rows and columns, and filling; double clicks fit sizes,
// jump to the data edge or ask for an edit. Positions are view coordinates,
// scroll offsets screen pixels.
class WorksheetGestureHandler {
public:
    struct Callbacks {
        std::function<void()> onSelectAll;
        std::function<void(CellCoordinate)> onEditCell;
        // One step is 0 and the other 1 or -1: (-1, 0) is up, (0, 1) is right.
        std::function<void(CellCoordinate, int rowStep, int columnStep)> onJumpToDataEdge;
        std::function<void(int)> onAutoFitRow;
        std::function<void(int)> onAutoFitColumn;
        // Gets the index and the change since the last update, free of the zoom, not the new size.
        std::function<void(int, double)> onResizeRow;
        std::function<void(int, double)> onResizeColumn;
        std::function<void(int)> onResizeRowEnd;
        std::function<void(int)> onResizeColumnEnd;
        std::function<void(const CellRange &)> onFillPreview;
        std::function<void(const CellRange &, CellCoordinate)> onFillComplete;
        std::function<void()> onFillCancel;
        // Both counts are called without a test when a header is pressed or dragged, so they must
        // be set.
        std::function<int()> rowCount;
        std::function<int()> columnCount;
    };

    WorksheetGestureHandler(const WorksheetHitTester *hitTester, SelectionController *selection, Callbacks callbacks);

    void onTapDown(QPointF position, QPointF scroll, double resizeTolerance, double borderTolerance, double handleSize, double zoom,
                   bool isShiftPressed = false);
    void onDragStart(QPointF position, QPointF scroll, double resizeTolerance, double borderTolerance, double handleSize, double zoom,
                     bool isShiftPressed = false);
    void onDragUpdate(QPointF position, QPointF scroll, double zoom);
    void onDragEnd();
    void onDoubleTap(QPointF position, QPointF scroll, double zoom);
    void onLongPressStart(QPointF position, QPointF scroll, double zoom);
    bool cancelDrag();

    bool isDragging() const { return _isResizing || _isSelecting || _fill.isActive(); }
    bool isFilling() const { return _fill.isActive(); }
    bool isSelecting() const { return _isSelecting; }
    bool isResizing() const { return _isResizing; }
    const std::optional<WorksheetHitTestResult> &dragStartHit() const { return _dragStartHit; }
    FillDragHandler &fillDragHandler() { return _fill; }

    // The pair is row step, then column step; there is none without a selection.
    std::optional<std::pair<int, int>> computeJumpDirection(QPointF position, QPointF scroll, double zoom) const;

private:
    void resetDrag();

    const WorksheetHitTester *_hitTester;
    SelectionController *_selection;
    // Must stay above _fill, whose construction reads it, since members are initialised in the
    // order they are declared.
    Callbacks _callbacks;
    FillDragHandler _fill;
    // Set whatever was hit, so it can hold a value while isDragging is false.
    std::optional<WorksheetHitTestResult> _dragStartHit;
    std::optional<QPointF> _dragStartPosition;
    std::optional<QPointF> _lastDragPosition;
    bool _isResizing = false;
    bool _isSelecting = false;
    std::optional<CellRange> _selectionAtDragStart;
};

} // namespace worksheet
