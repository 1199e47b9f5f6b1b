/*
 * Turns the pointer positions of a fill drag into a preview range and a target cell. A start
 * stores the source range, each update hit-tests the pointer and moves the target, and the end
 * reports source and target, or a cancel if no target was ever set.
 */
#include "worksheet_view/interaction/fill_drag_handler.h"

#include <cmath>

namespace worksheet {

void FillDragHandler::start(const CellRange &selected, QPointF position)
{
    _active = true;
    _source = selected;
    _target.reset();
    _axis.reset();
    _startPosition = position;
}

void FillDragHandler::update(QPointF position, QPointF scroll, double zoom)
{
    if (!_source)
        return;
    const WorksheetHitTestResult hit = _hitTester->hitTest(position, scroll, zoom);
    if (hit.type != HitTestType::cell || !hit.coordinate)
        return;
    const CellRange &s = *_source;
    const CellCoordinate t = *hit.coordinate;
    CellRange preview;
    // A single cell locks no axis, so its preview may grow in both directions at once.
    if (s.cellCount() == 1) {
        _target = t;
        preview = s.expand(t);
    } else {
        const bool outsideRows = t.row < s.startRow || t.row > s.endRow;
        const bool outsideColumns = t.column < s.startColumn || t.column > s.endColumn;
        if (!_axis) {
            // Until the pointer first leaves the source there is no axis and no target, so a
            // release here cancels.
            if (!outsideRows && !outsideColumns)
                return;
            if (outsideRows && outsideColumns) {
                // Past a corner the longer travel decides and a tie goes vertical: (30, -40) gives
                // vertical.
                const QPointF travel = position - _startPosition.value_or(position);
                _axis = std::abs(travel.x()) <= std::abs(travel.y()) ? FillAxis::vertical : FillAxis::horizontal;
            } else {
                _axis = outsideRows ? FillAxis::vertical : FillAxis::horizontal;
            }
        }
        if (*_axis == FillAxis::vertical) {
            // Only the pointer's row counts now. With source rows 2-4 and columns 1-3, a pointer
            // at row 7, column 9 gives target (7, 3) and preview rows 2-7, columns 1-3.
            _target = CellCoordinate(t.row, s.endColumn);
            preview = CellRange(std::min(s.startRow, t.row), s.startColumn, std::max(s.endRow, t.row), s.endColumn);
        } else {
            _target = CellCoordinate(s.endRow, t.column);
            preview = CellRange(s.startRow, std::min(s.startColumn, t.column), s.endRow, std::max(s.endColumn, t.column));
        }
    }
    if (_onPreview)
        _onPreview(preview);
}

void FillDragHandler::end()
{
    if (_source && _target) {
        if (_onComplete)
            _onComplete(*_source, *_target);
    } else if (_onCancel) {
        _onCancel();
    }
    reset();
}

void FillDragHandler::cancel()
{
    if (_onCancel)
        _onCancel();
    reset();
}

void FillDragHandler::reset()
{
    _active = false;
    _source.reset();
    _target.reset();
    _axis.reset();
    _startPosition.reset();
}

} // namespace worksheet
