/*
 * Frames the cells and ranges that formula tokens refer to. For each token the paint loop asks for
 * its screen rectangle, drops it if it is off the sheet or out of view, and strokes the rest in
 * the token's colour. Solid frames are plain rectangles, while the active one borrows the dash
 * routine of the cut indicator.
 */
#include "worksheet_view/rendering/formula_reference_layer.h"

#include "worksheet_view/rendering/cut_indicator_layer.h"

namespace worksheet {

std::optional<QRectF> FormulaReferenceLayer::tokenBounds(const FormulaToken &token, QPointF scroll, double z) const
{
    const int lastRow = _layout->rowCount() - 1;
    const int lastColumn = _layout->columnCount() - 1;
    QRectF b;
    if (token.range) {
        const CellRange &r = *token.range;
        // A range that reaches even partly past the sheet gives no bounds; it is not trimmed to
        // fit. The check comes first so that the layout is asked about existing lines.
        if (r.startRow < 0 || r.startColumn < 0 || r.endRow > lastRow || r.endColumn > lastColumn || r.startRow > lastRow
            || r.startColumn > lastColumn)
            return std::nullopt;
        b = _layout->getRangeBounds(r);
    } else {
        if (token.cell.row < 0 || token.cell.column < 0 || token.cell.row > lastRow || token.cell.column > lastColumn)
            return std::nullopt;
        b = _layout->getCellBounds(token.cell);
    }
    return QRectF(b.left() * z - scroll.x(), b.top() * z - scroll.y(), b.width() * z, b.height() * z);
}

void FormulaReferenceLayer::paint(const LayerPaintContext &context)
{
    if (!enabled() || tokens.isEmpty())
        return;
    QPainter &p = *context.painter;
    for (int i = 0; i < tokens.size(); ++i) {
        const std::optional<QRectF> bounds = tokenBounds(tokens[i], context.scrollOffset, context.zoom);
        // A token without bounds is passed over, and the ones after it are still drawn.
        if (!bounds)
            continue;
        const QRectF &r = *bounds;
        if (r.right() <= 0 || r.left() >= context.size.width() || r.bottom() <= 0 || r.top() >= context.size.height())
            continue;
        QPen pen(QColor::fromRgba(tokens[i].color), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.save();
        p.setBrush(Qt::NoBrush);
        // The default index of -1 matches no token, so every frame is then solid.
        if (i == activeIndex) {
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            const double shift = phase * 10;
            CutIndicatorLayer::drawDashedLine(p, r.topLeft(), r.topRight(), shift);
            CutIndicatorLayer::drawDashedLine(p, r.topRight(), r.bottomRight(), shift);
            CutIndicatorLayer::drawDashedLine(p, r.bottomRight(), r.bottomLeft(), shift);
            CutIndicatorLayer::drawDashedLine(p, r.bottomLeft(), r.topLeft(), shift);
        } else {
            p.setPen(pen);
            p.drawRect(r);
        }
        p.restore();
    }
}

} // namespace worksheet
