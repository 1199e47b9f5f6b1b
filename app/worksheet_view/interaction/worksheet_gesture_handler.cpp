/*
 * Translates pointer events on the grid into selection changes, fills and calls to the owner's
 * callbacks. onDragStart keeps what was hit and sets the mode; onDragUpdate then follows that
 * mode, not whatever lies under the pointer by now. onDragEnd or cancelDrag finishes the drag, and
 * both clear its state through resetDrag.
 */
#include "worksheet_view/interaction/worksheet_gesture_handler.h"

#include <cmath>

namespace worksheet {

// The parameter has been moved from by the time _fill is built, so the fill callbacks are read
// from the member.
WorksheetGestureHandler::WorksheetGestureHandler(const WorksheetHitTester *hitTester, SelectionController *selection, Callbacks callbacks)
    : _hitTester(hitTester), _selection(selection), _callbacks(std::move(callbacks)),
      _fill(hitTester, _callbacks.onFillPreview, _callbacks.onFillComplete, _callbacks.onFillCancel)
{
}

void WorksheetGestureHandler::onTapDown(QPointF position, QPointF scroll, double resizeTolerance, double borderTolerance, double handleSize,
                                        double zoom, bool isShiftPressed)
{
    const WorksheetHitTestResult hit =
        _hitTester->hitTest(position, scroll, zoom, _selection->selectedRange(), handleSize, resizeTolerance, borderTolerance);
    // The branches rely on the tester to fill coordinate for a cell and index for a header;
    // neither is tested before use.
    switch (hit.type) {
    case HitTestType::cornerCell:
        if (_callbacks.onSelectAll)
            _callbacks.onSelectAll();
        break;
    case HitTestType::cell:
        // Shift has nothing to extend without a selection, so the press then selects the cell as
        // usual.
        if (isShiftPressed && _selection->hasSelection())
            _selection->extendSelection(*hit.coordinate);
        else
            _selection->selectCell(*hit.coordinate);
        break;
    case HitTestType::rowHeader:
        _selection->selectRow(*hit.index, _callbacks.columnCount());
        break;
    case HitTestType::columnHeader:
        _selection->selectColumn(*hit.index, _callbacks.rowCount());
        break;
    // A press on a handle or border changes nothing, so the selection is still there when a drag
    // starts from it.
    default:
        break;
    }
}

void WorksheetGestureHandler::onDragStart(QPointF position, QPointF scroll, double resizeTolerance, double borderTolerance, double handleSize,
                                          double zoom, bool isShiftPressed)
{
    // Read before the switch below changes the selection, so that cancelDrag can put this range
    // back.
    const std::optional<CellRange> selected = _selection->selectedRange();
    const WorksheetHitTestResult hit = _hitTester->hitTest(position, scroll, zoom, selected, handleSize, resizeTolerance, borderTolerance);
    _dragStartHit = hit;
    _dragStartPosition = position;
    _lastDragPosition = position;
    _selectionAtDragStart = selected;
    switch (hit.type) {
    case HitTestType::selectionHandle:
        _isSelecting = true;
        if (selected) {
            // The corner opposite the grabbed handle is selected and the updates extend from it:
            // with rows 2 to 5 and columns 1 to 3 selected, grabbing (2, 1) starts from (5, 3). A
            // handle elsewhere starts from the top left.
            if (*hit.coordinate == selected->topLeft())
                _selection->selectCell(selected->bottomRight());
            else
                _selection->selectCell(selected->topLeft());
        }
        break;
    case HitTestType::fillHandle:
        if (selected)
            _fill.start(*selected, position);
        break;
    case HitTestType::rowResizeHandle:
    case HitTestType::columnResizeHandle:
        _isResizing = true;
        break;
    case HitTestType::cell:
        _isSelecting = true;
        // With Shift the selection is kept, and the updates that follow extend it.
        if (!isShiftPressed)
            _selection->selectCell(*hit.coordinate);
        break;
    case HitTestType::rowHeader:
        _isSelecting = true;
        _selection->selectRow(*hit.index, _callbacks.columnCount());
        break;
    case HitTestType::columnHeader:
        _isSelecting = true;
        _selection->selectColumn(*hit.index, _callbacks.rowCount());
        break;
    default:
        break;
    }
}

void WorksheetGestureHandler::onDragUpdate(QPointF position, QPointF scroll, double zoom)
{
    if (!_dragStartHit || !_dragStartPosition)
        return;
    if (_fill.isActive()) {
        _fill.update(position, scroll, zoom);
        return;
    }
    if (_isResizing) {
        // The change is measured from the last update, not from the start, and divided by the
        // zoom: y going from 100 to 104 to 110 at zoom 2 reports 2 and then 3.
        const QPointF delta = position - _lastDragPosition.value_or(position);
        _lastDragPosition = position;
        if (_dragStartHit->type == HitTestType::rowResizeHandle && _callbacks.onResizeRow)
            _callbacks.onResizeRow(*_dragStartHit->index, delta.y() / zoom);
        else if (_dragStartHit->type == HitTestType::columnResizeHandle && _callbacks.onResizeColumn)
            _callbacks.onResizeColumn(*_dragStartHit->index, delta.x() / zoom);
        return;
    }
    if (!_isSelecting)
        return;
    const QPointF w = _hitTester->screenToWorksheet(position, scroll, zoom);
    const LayoutSolver *layout = _hitTester->layout();
    // Only the vertical position counts here, so the pointer may leave the header. Starting at row
    // 7 and moving up to row 4 selects rows 4 to 7 across all columns; a negative row leaves the
    // selection as it was.
    if (_dragStartHit->type == HitTestType::rowHeader) {
        const int row = layout->getRowAt(w.y());
        if (row < 0)
            return;
        const int start = *_dragStartHit->index;
        _selection->selectRange(CellRange(std::min(start, row), 0, std::max(start, row), _callbacks.columnCount() - 1));
        return;
    }
    if (_dragStartHit->type == HitTestType::columnHeader) {
        const int column = layout->getColumnAt(w.x());
        if (column < 0)
            return;
        const int start = *_dragStartHit->index;
        _selection->selectRange(CellRange(0, std::min(start, column), _callbacks.rowCount() - 1, std::max(start, column)));
        return;
    }
    // The selected range is not passed, as only the cell under the pointer matters now. Over
    // anything else the selection stays as it is.
    const WorksheetHitTestResult hit = _hitTester->hitTest(position, scroll, zoom);
    if (hit.type == HitTestType::cell)
        _selection->extendSelection(*hit.coordinate);
}

void WorksheetGestureHandler::onDragEnd()
{
    if (_fill.isActive()) {
        // The fill has to finish before resetDrag, which resets it too.
        _fill.end();
    } else if (_isResizing && _dragStartHit) {
        // The sizes were already reported step by step, so the end passes only the index.
        if (_dragStartHit->type == HitTestType::rowResizeHandle && _callbacks.onResizeRowEnd)
            _callbacks.onResizeRowEnd(*_dragStartHit->index);
        else if (_dragStartHit->type == HitTestType::columnResizeHandle && _callbacks.onResizeColumnEnd)
            _callbacks.onResizeColumnEnd(*_dragStartHit->index);
    }
    resetDrag();
}

// Returns false, with nothing touched, when no drag is running.
bool WorksheetGestureHandler::cancelDrag()
{
    if (!isDragging())
        return false;
    if (_fill.isActive())
        _fill.cancel();
    // Copied first, because resetDrag empties the member.
    const std::optional<CellRange> before = _selectionAtDragStart;
    resetDrag();
    if (before)
        _selection->selectRange(*before);
    return true;
}

// Afterwards isDragging is false, and onDragUpdate returns at once because there is no start hit.
void WorksheetGestureHandler::resetDrag()
{
    _dragStartHit.reset();
    _dragStartPosition.reset();
    _lastDragPosition.reset();
    _selectionAtDragStart.reset();
    _isResizing = false;
    _isSelecting = false;
    _fill.reset();
}

std::optional<std::pair<int, int>> WorksheetGestureHandler::computeJumpDirection(QPointF position, QPointF scroll, double zoom) const
{
    const std::optional<CellRange> range = _selection->selectedRange();
    if (!range)
        return std::nullopt;
    const QRectF s = _hitTester->rangeScreenRect(*range, scroll, zoom);
    // The order top, bottom, left, right must match steps below. For a rectangle from x 100 to 200
    // and y 50 to 90, the point (150, 88) gives 38, 2, 50, 50, so the bottom wins and the step is
    // one row down.
    const double distances[] = {std::abs(position.y() - s.top()), std::abs(position.y() - s.bottom()), std::abs(position.x() - s.left()),
                                std::abs(position.x() - s.right())};
    int best = 0;
    // The strict comparison keeps the earlier edge on a tie, so exactly on a corner the vertical
    // direction wins.
    for (int i = 1; i < 4; ++i)
        if (distances[i] < distances[best])
            best = i;
    static const std::pair<int, int> steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    return steps[best];
}

void WorksheetGestureHandler::onDoubleTap(QPointF position, QPointF scroll, double zoom)
{
    const WorksheetHitTestResult hit = _hitTester->hitTest(position, scroll, zoom, _selection->selectedRange());
    switch (hit.type) {
    case HitTestType::columnResizeHandle:
        if (_callbacks.onAutoFitColumn)
            _callbacks.onAutoFitColumn(*hit.index);
        // Drops a drag that the presses of the double tap may have begun, so that later moves do
        // not resize the fitted column.
        resetDrag();
        break;
    case HitTestType::rowResizeHandle:
        if (_callbacks.onAutoFitRow)
            _callbacks.onAutoFitRow(*hit.index);
        resetDrag();
        break;
    case HitTestType::selectionBorder:
        if (const auto direction = computeJumpDirection(position, scroll, zoom)) {
            // The jump starts from the focus, or from the top left cell when there is a range but
            // no focus.
            std::optional<CellCoordinate> start = _selection->focus();
            if (!start && _selection->selectedRange())
                start = _selection->selectedRange()->topLeft();
            if (start && _callbacks.onJumpToDataEdge)
                _callbacks.onJumpToDataEdge(*start, direction->first, direction->second);
        }
        resetDrag();
        break;
    case HitTestType::cell:
        if (_callbacks.onEditCell)
            _callbacks.onEditCell(*hit.coordinate);
        break;
    default:
        break;
    }
}

void WorksheetGestureHandler::onLongPressStart(QPointF position, QPointF scroll, double zoom)
{
    _hitTester->hitTest(position, scroll, zoom, _selection->selectedRange());
}

} // namespace worksheet
