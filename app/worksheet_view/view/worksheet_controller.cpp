/*
 * Merges the change signals of the selection, the zoom and both scroll axes into one, and turns
 * cell geometry from the attached layout into scroll positions and view rectangles. Layout lengths
 * and the stored header sizes are unzoomed, while scroll offsets and viewport sizes are in zoomed
 * pixels, so lengths are multiplied by the zoom before the two meet. The geometry methods do
 * nothing until a layout is attached, and scrolling also needs both axes to have a position.
 */
#include "worksheet_view/view/worksheet_controller.h"

#include <algorithm>

namespace worksheet {

// The four helpers are children of this object, whereas the undo manager is only pointed to.
// _lastZoom starts at the zoom controller's own value, so a first signal without a zoom change
// moves no scroll position.
WorksheetController::WorksheetController(UndoManager *undoManager, QObject *parent)
    : QObject(parent), _selection(new SelectionController(this)), _zoom(new ZoomController(1.0, this)), _horizontal(new ScrollAxis(this)),
      _vertical(new ScrollAxis(this)), _undoManager(undoManager), _lastZoom(_zoom->value())
{
    connect(_selection, &SelectionController::changed, this, &WorksheetController::onControllerChanged);
    connect(_zoom, &ZoomController::changed, this, &WorksheetController::onControllerChanged);
    connect(_horizontal, &ScrollAxis::changed, this, &WorksheetController::onControllerChanged);
    connect(_vertical, &ScrollAxis::changed, this, &WorksheetController::onControllerChanged);
}

// The children are deleted later, by the QObject base destructor, when this class's members are
// already gone; cutting the connections first keeps a late signal from reaching
// onControllerChanged.
WorksheetController::~WorksheetController()
{
    disconnect(_selection, nullptr, this, nullptr);
    disconnect(_zoom, nullptr, this, nullptr);
    disconnect(_horizontal, nullptr, this, nullptr);
    disconnect(_vertical, nullptr, this, nullptr);
}

bool WorksheetController::invokeAction(const WorksheetIntent &intent)
{
    return _dispatcher ? _dispatcher(intent) : false;
}

void WorksheetController::attachLayout(LayoutSolver *layout, double rowHeaderWidth, double columnHeaderHeight)
{
    _layoutSolver = layout;
    _rowHeaderWidth = rowHeaderWidth;
    _columnHeaderHeight = columnHeaderHeight;
}

void WorksheetController::onControllerChanged()
{
    const double zoom = _zoom->value();
    if (zoom != _lastZoom) {
        const double previous = _lastZoom;
        // Stored before the scroll positions move: a signal from an axis during the adjustment
        // re-enters this slot, finds the zoom unchanged and does not adjust again.
        _lastZoom = zoom;
        if (_attachedToView)
            adjustScrollForZoom(previous, zoom);
    }
    emit changed();
}

// Keeps the centre of the anchor cell where it was on screen, as far as the cell still fits and
// the scroll range allows.
void WorksheetController::adjustScrollForZoom(double oldZoom, double newZoom)
{
    const std::optional<CellCoordinate> anchor = _selection->anchor();
    if (!_layoutSolver || !anchor || !_horizontal->hasPosition() || !_vertical->hasPosition())
        return;
    const double L = _layoutSolver->getColumnLeft(anchor->column);
    const double W = _layoutSolver->getColumnWidth(anchor->column);
    const double T = _layoutSolver->getRowTop(anchor->row);
    const double H = _layoutSolver->getRowHeight(anchor->row);
    const double sx = _horizontal->offset();
    const double sy = _vertical->offset();
    const double vx = _horizontal->viewportExtent();
    const double vy = _vertical->viewportExtent();
    const double mx = _horizontal->maxScrollExtent();
    const double my = _vertical->maxScrollExtent();
    // The headers scale too and take their growth from the viewport: 800 wide with a 50 wide
    // header, going from zoom 1 to 2, leaves 750.
    const double ex = std::max(0.0, vx + _rowHeaderWidth * (oldZoom - newZoom));
    const double ey = std::max(0.0, vy + _columnHeaderHeight * (oldZoom - newZoom));
    auto target = [&](double s, double start, double size, double extent) {
        // With scroll 100 and a cell at 300 of width 100, zoom 1 to 2 gives 100 + 350 = 450; the
        // centre stays 250 from the edge (350 - 100, then 700 - 450).
        double t = s + (start + size / 2) * (newZoom - oldZoom);
        const double l = start * newZoom;
        const double r = l + size * newZoom;
        if (r - t > extent)
            t = r - extent;
        // Tested after the right edge, so a cell larger than the extent shows its start.
        if (l < t)
            t = l;
        return t;
    };
    double tx = target(sx, L, W, ex);
    double ty = target(sy, T, H, ey);
    // Old range plus old viewport is the content size, which is rescaled before the new extent
    // comes off: (1200 + 800) * 2 - 750 = 3250.
    const double maxX = std::max(0.0, (mx + vx) * newZoom / oldZoom - ex);
    const double maxY = std::max(0.0, (my + vy) * newZoom / oldZoom - ey);
    tx = std::clamp(tx, 0.0, maxX);
    ty = std::clamp(ty, 0.0, maxY);
    // The content grows before the view lays it out again, so the range is
    // widened here for the jump.
    _horizontal->applyDimensions(ex, maxX);
    _vertical->applyDimensions(ey, maxY);
    _horizontal->jumpTo(tx);
    _vertical->jumpTo(ty);
}

std::optional<QRectF> WorksheetController::getCellScreenBounds(CellCoordinate cell) const
{
    if (!_layoutSolver)
        return std::nullopt;
    const QRectF r = _layoutSolver->getCellBounds(cell);
    const double z = zoom();
    return QRectF(r.left() * z - scrollX() + _rowHeaderWidth * z, r.top() * z - scrollY() + _columnHeaderHeight * z, r.width() * z,
                  r.height() * z);
}

void WorksheetController::ensureCellVisible(CellCoordinate cell, QSizeF viewportSize, std::optional<double> topInset)
{
    if (!_layoutSolver)
        return;
    LayoutSolver *layout = _layoutSolver;
    // Header sizes are passed on already zoomed, but the length callbacks stay unzoomed because
    // scrollToCell scales them itself.
    const double z = zoom();
    scrollToCell(
        cell, [layout](int c) { return layout->getColumnLeft(c); }, [layout](int c) { return layout->getColumnWidth(c); },
        [layout](int r) { return layout->getRowHeight(r); }, [layout](int r) { return layout->getRowTop(r); }, _columnHeaderHeight * z,
        _rowHeaderWidth * z, viewportSize, topInset);
}

void WorksheetController::scrollToCell(CellCoordinate cell, const Length &columnLeft, const Length &columnWidth, const Length &rowHeight,
                                       const Length &rowTop, double headerHeight, double headerWidth, QSizeF viewportSize,
                                       std::optional<double> topInset)
{
    if (!_horizontal->hasPosition() || !_vertical->hasPosition())
        return;
    const double z = zoom();
    const double cellLeft = columnLeft(cell.column) * z;
    const double cellRight = cellLeft + columnWidth(cell.column) * z;
    const double cellTop = rowTop(cell.row) * z;
    const double cellBottom = cellTop + rowHeight(cell.row) * z;
    double fw = 0;
    for (int c = 0; c < _freezeConfig.frozenColumns; ++c)
        fw += columnWidth(c) * z;
    double fh = 0;
    for (int r = 0; r < _freezeConfig.frozenRows; ++r)
        fh += rowHeight(r) * z;
    // A frozen column does not scroll, so its cells need no horizontal move.
    if (cell.column >= _freezeConfig.frozenColumns) {
        const double sx = scrollX();
        // Width left for scrolling columns: 800 less a header of 50 and frozen 100 is 650. At
        // scroll 0, a cell from 700 to 800 passes 750, so the target is 50.
        const double aw = viewportSize.width() - headerWidth - fw;
        if (cellLeft < sx + fw)
            _horizontal->animateTo(cellLeft - fw);
        else if (cellRight > sx + fw + aw)
            _horizontal->animateTo(cellRight - fw - aw);
    }
    if (cell.row >= _freezeConfig.frozenRows) {
        const double sy = scrollY();
        const double ah = viewportSize.height() - headerHeight - fh;
        if (topInset) {
            // The inset is not zoomed. A row at 500 with 24 frozen and inset 40 gives 436; with
            // 400 available, a bottom at 880 passes 860 and moves the target to 456.
            double target = cellTop - fh - *topInset;
            if (cellBottom > target + fh + ah)
                target = cellBottom - fh - ah;
            _vertical->animateTo(target);
        } else if (cellTop < sy + fh)
            _vertical->animateTo(cellTop - fh);
        else if (cellBottom > sy + fh + ah)
            _vertical->animateTo(cellBottom - fh - ah);
    }
}

} // namespace worksheet
