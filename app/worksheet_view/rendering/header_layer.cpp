/*
 * Draws the row and column header bands and requests a repaint when the selection controller
 * signals a change. A paint asks the two span queries which columns and rows are visible, has the
 * renderer draw them scrolled, then draws the frozen headers again over them with no scroll along
 * their own axis. Later steps cover earlier ones, so the separators, the corner and the borders
 * follow in that order.
 */
#include "worksheet_view/rendering/header_layer.h"

#include <cmath>

namespace worksheet {

HeaderLayer::HeaderLayer(FreezeConfig freezeConfig, SpanQuery visibleColumns, SpanQuery visibleRows, std::function<void()> repaintRequest,
                         const HeaderRenderer *renderer, SelectionController *selection)
    : _freezeConfig(freezeConfig), _visibleColumns(std::move(visibleColumns)), _visibleRows(std::move(visibleRows)),
      _repaintRequest(std::move(repaintRequest)), _renderer(renderer), _selection(selection)
{
    _connection = QObject::connect(selection, &SelectionController::changed, [this] { markNeedsPaint(); });
}

void HeaderLayer::paint(const LayerPaintContext &context)
{
    if (!enabled())
        return;
    QPainter &p = *context.painter;
    const double z = context.zoom;
    const double hw = _renderer->rowHeaderWidth() * z;
    const double hh = _renderer->columnHeaderHeight() * z;
    const std::optional<CellRange> selected = _selection->selectedRange();
    const QPointF scroll = context.scrollOffset;
    const QSizeF size = context.size;
    const LayoutSolver *layout = _renderer->layout();
    // The queries take unzoomed units: a view 860 wide with hw at 60 and zoom 2 gives an extent of
    // 400.
    const SpanRange columns = _visibleColumns(scroll.x(), (size.width() - hw) / z);
    const SpanRange rows = _visibleRows(scroll.y(), (size.height() - hh) / z);

    p.save();
    p.save();
    // The renderer fills its band from the origin, corner included, so the clip confines it.
    // Intersecting can only shrink a clip, hence the save and restore around each pass.
    p.setClipRect(QRectF(hw, 0, size.width() - hw, hh), Qt::IntersectClip);
    _renderer->paintColumnHeaders(p, selected, scroll, size, columns, z);
    p.restore();
    p.save();
    p.setClipRect(QRectF(0, hh, hw, size.height() - hh), Qt::IntersectClip);
    _renderer->paintRowHeaders(p, selected, scroll, size, rows, z);
    p.restore();

    // Clamped so that fc - 1 and fr - 1 remain existing indexes when more is frozen than the sheet
    // holds.
    const int fc = std::min(_freezeConfig.frozenColumns, layout->columnCount());
    const int fr = std::min(_freezeConfig.frozenRows, layout->rowCount());
    const double fw = fc > 0 ? layout->getColumnLeft(fc) * z : 0;
    const double fh = fr > 0 ? layout->getRowTop(fr) * z : 0;
    if (fc > 0) {
        p.save();
        p.setClipRect(QRectF(hw, 0, fw, hh), Qt::IntersectClip);
        _renderer->paintColumnHeaders(p, selected, QPointF(0, scroll.y()), size, SpanRange{0, fc - 1}, z);
        p.restore();
    }
    if (fr > 0) {
        p.save();
        p.setClipRect(QRectF(0, hh, hw, fh), Qt::IntersectClip);
        _renderer->paintRowHeaders(p, selected, QPointF(scroll.x(), 0), size, SpanRange{0, fr - 1}, z);
        p.restore();
    }
    QPen separator(QColor::fromRgba(0xFF9E9E9E), 2);
    // Qt's default square cap would carry the line half its width past the band's edge.
    separator.setCapStyle(Qt::FlatCap);
    p.setPen(separator);
    if (fc > 0) {
        const double x = std::round(fw + hw);
        p.drawLine(QPointF(x, 0), QPointF(x, hh));
    }
    if (fr > 0) {
        const double y = std::round(hh + fh);
        p.drawLine(QPointF(0, y), QPointF(hw, y));
    }
    p.save();
    p.setClipRect(QRectF(0, 0, hw, hh), Qt::IntersectClip);
    _renderer->paintCornerCell(p, z);
    p.restore();
    _renderer->paintHeaderBorders(p, scroll, size, z);
    p.restore();
}

} // namespace worksheet
