/*
 * Turns cell ranges into screen rectangles and paints the selection marks on them. A range painter
 * asks the layout for content bounds, then shifts and zooms them in screenRect. Outlined and
 * filled ranges also pass through snapRect so that their edges land on whole pixels, while the
 * fill handle and the round handles use the unrounded corners. Painter state is put back with save
 * and restore, except in drawDashedRect, which leaves that to its caller.
 */
#include "worksheet_view/rendering/selection_renderer.h"

#include <cmath>

namespace worksheet {

namespace {

// Flat caps matter to the dashes: Qt's default square cap would add half the pen width at both
// ends, so a 4 pixel dash at width 2 would cover 6.
QPen strokePen(Argb color, double width)
{
    QPen pen(QColor::fromRgba(color), width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

} // namespace

// The pens are built once from the style, which has no setter, so they cannot drift from it. The
// layout is kept as a plain pointer and must outlive the renderer.
SelectionRenderer::SelectionRenderer(const LayoutSolver *layout, SelectionStyle style)
    : _layout(layout), _style(style), _borderPen(strokePen(style.borderColor, style.borderWidth)),
      _focusBorderPen(strokePen(style.focusBorderColor, style.focusBorderWidth)),
      _fillPreviewBorderPen(strokePen(style.fillPreviewBorderColor, style.borderWidth)),
      _movePreviewBorderPen(strokePen(style.borderColor, style.borderWidth))
{
}

// Rounds each edge by itself rather than a position and a size, so two ranges sharing an edge get
// the same pixel. Edges 10.4 and 20.6 become 10 and 21.
QRectF SelectionRenderer::snapRect(double left, double top, double right, double bottom)
{
    return QRectF(QPointF(roundHalfAway(left), roundHalfAway(top)), QPointF(roundHalfAway(right), roundHalfAway(bottom)));
}

QRectF SelectionRenderer::screenRect(const QRectF &content, QPointF scroll, double zoom) const
{
    // The scroll is in content pixels, so it is subtracted before zooming: x 260 at scroll 100 and
    // zoom 1.5 lands on 240.
    return QRectF(QPointF((content.left() - scroll.x()) * zoom, (content.top() - scroll.y()) * zoom),
                  QPointF((content.right() - scroll.x()) * zoom, (content.bottom() - scroll.y()) * zoom));
}

void SelectionRenderer::paintSelection(QPainter &painter, const CellRange &range, QPointF scroll, double zoom,
                                       const std::optional<CellCoordinate> &focusCell) const
{
    const QRectF s = screenRect(_layout->getRangeBounds(range), scroll, zoom);
    const QRectF snapped = snapRect(s.left(), s.top(), s.right(), s.bottom());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(snapped, QColor::fromRgba(_style.fillColor));
    painter.setPen(_borderPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(snapped);
    painter.restore();
    if (focusCell && range.contains(*focusCell))
        paintFocusCell(painter, scroll, *focusCell, zoom);
}

void SelectionRenderer::paintFocusCell(QPainter &painter, QPointF scroll, CellCoordinate focusCell, double zoom) const
{
    const QRectF content = _editingBounds ? *_editingBounds : _layout->getCellBounds(focusCell);
    const QRectF s = screenRect(content, scroll, zoom);
    QRectF rect = snapRect(s.left(), s.top(), s.right(), s.bottom());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Only open editing bounds get the white ground, which hides the selection tint below.
    if (_editingBounds)
        painter.fillRect(rect, Qt::white);
    if (qAlpha(_style.focusFillColor) != 0)
        painter.fillRect(rect, QColor::fromRgba(_style.focusFillColor));
    // The fills used the whole snapped rectangle; only the frame moves inwards. With a border
    // width of 2, a left edge at 10 is drawn at 11.
    const double half = _style.borderWidth / 2;
    rect.adjust(half, half, -half, -half);
    painter.setPen(_focusBorderPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

void SelectionRenderer::paintFillHandle(QPainter &painter, const CellRange &range, QPointF scroll, double zoom) const
{
    const QRectF s = screenRect(_layout->getRangeBounds(range), scroll, zoom);
    // The size ignores the zoom: a size of 8 at corner (200, 100) covers x 196 to 204 and y 96 to
    // 104.
    const double size = _style.fillHandleSize;
    painter.fillRect(QRectF(s.right() - size / 2, s.bottom() - size / 2, size, size), QColor::fromRgba(_style.fillHandleColor));
}

void SelectionRenderer::paintSelectionHandles(QPainter &painter, const CellRange &range, QPointF scroll, double zoom) const
{
    const QRectF s = screenRect(_layout->getRangeBounds(range), scroll, zoom);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const QPointF &centre : {s.topLeft(), s.bottomRight()}) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, 8, 8);
        painter.setPen(QPen(QColor::fromRgba(0xFF0078D4), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 8, 8);
    }
    painter.restore();
}

void SelectionRenderer::paintFillPreview(QPainter &painter, const CellRange &range, QPointF scroll, double zoom) const
{
    const QRectF s = screenRect(_layout->getRangeBounds(range), scroll, zoom);
    const QRectF snapped = snapRect(s.left(), s.top(), s.right(), s.bottom());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(snapped, QColor::fromRgba(_style.fillPreviewColor));
    painter.setPen(_fillPreviewBorderPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(snapped);
    painter.restore();
}

void SelectionRenderer::paintMovePreview(QPainter &painter, const CellRange &range, QPointF scroll, double zoom) const
{
    const QRectF s = screenRect(_layout->getRangeBounds(range), scroll, zoom);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawDashedRect(painter, snapRect(s.left(), s.top(), s.right(), s.bottom()), _movePreviewBorderPen);
    painter.restore();
}

void SelectionRenderer::drawDashedRect(QPainter &painter, const QRectF &rect, const QPen &pen)
{
    painter.setPen(pen);
    const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft(), rect.topLeft()};
    for (int side = 0; side < 4; ++side) {
        const QPointF from = corners[side];
        const QPointF to = corners[side + 1];
        // The sides run along an axis, so one difference is zero and the sum is the length. A side
        // without length is skipped, as the unit vector would divide by zero.
        const double length = std::abs(to.x() - from.x()) + std::abs(to.y() - from.y());
        if (length <= 0)
            continue;
        const QPointF unit = (to - from) / length;
        // Dashes of 4 with gaps of 3 start afresh at each corner, and the last one is cut at the
        // side's end: a length of 10 gives 0 to 4 and 7 to 10.
        for (double o = 0; o < length; o += 7) {
            const double end = std::min(o + 4, length);
            painter.drawLine(from + unit * o, from + unit * end);
        }
    }
}

} // namespace worksheet
