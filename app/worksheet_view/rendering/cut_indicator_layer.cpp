/*
 * Outlines a cell range with four moving dashed edges, after turning its layout bounds into screen
 * pixels (scaled by zoom, then shifted by scroll) and skipping it when it lies wholly outside the
 * view.
 */
#include "worksheet_view/rendering/cut_indicator_layer.h"

#include <QLineF>
#include <cmath>

namespace worksheet {

void CutIndicatorLayer::paint(const LayerPaintContext &context)
{
    if (!enabled() || !range)
        return;
    const double z = context.zoom;
    const QRectF b = _layout->getRangeBounds(*range);
    const QRectF rect(b.left() * z - context.scrollOffset.x(), b.top() * z - context.scrollOffset.y(), b.width() * z, b.height() * z);
    if (rect.right() <= 0 || rect.left() >= context.size.width() || rect.bottom() <= 0 || rect.top() >= context.size.height())
        return;
    QPainter &p = *context.painter;
    p.save();
    QPen pen(Qt::black, 2);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // The dash pattern repeats after 10 pixels, so phase 1 looks the same as phase 0 and the
    // animation wraps without a jump.
    const double shift = phase * 10;
    drawDashedLine(p, rect.topLeft(), rect.topRight(), shift);
    drawDashedLine(p, rect.topRight(), rect.bottomRight(), shift);
    drawDashedLine(p, rect.bottomRight(), rect.bottomLeft(), shift);
    drawDashedLine(p, rect.bottomLeft(), rect.topLeft(), shift);
    p.restore();
}

void CutIndicatorLayer::drawDashedLine(QPainter &painter, QPointF from, QPointF to, double phase)
{
    const double length = QLineF(from, to).length();
    // Without this return the unit vector below would divide by zero.
    if (length == 0)
        return;
    const QPointF unit = (to - from) / length;
    double s = std::fmod(-phase, 10.0);
    if (s < 0)
        s += 10;
    for (; s < length; s += 10) {
        const double a = std::clamp(s, 0.0, length);
        // The last dash is cut at the corner: length 23 without shift gives 0 to 6, 10 to 16 and
        // 20 to 23.
        const double b = std::clamp(s + 6, 0.0, length);
        if (b > a)
            painter.drawLine(from + unit * a, from + unit * b);
    }
}

} // namespace worksheet
