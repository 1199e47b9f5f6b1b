/*
 * Draws a cell edge as one stroke, a row of dashes or two parallel strokes, after working out how
 * far it reaches into the junctions at its ends. drawBorderEdge asks extensionFromJunction about
 * the two perpendicular sides at either end, then picks a routine by line kind. Single-stroke
 * kinds get the lengthened end points. The double kind gets the raw points together with the
 * extensions, because its two strokes can end at different places.
 */
#include "worksheet_view/rendering/border_painter.h"

#include <QLineF>
#include <cmath>

namespace worksheet {

namespace {

// A side without a line kind or without width takes no part in junctions.
bool absent(const BorderStyle &side) { return side.lineStyle == BorderLineStyle::none || side.width == 0; }

} // namespace

// Returns how far an edge runs into one perpendicular side: half of that side's thickness beyond
// one unit. A side of higher kind, or of the same kind but wider, gives 0, so the weaker edge
// stops at it. The kinds are ranked by their enumerator values.
double BorderPainter::singlePerpExtension(const BorderStyle &side, BorderLineStyle lineStyle, double strokeWidth)
{
    if (absent(side))
        return 0;
    if (int(side.lineStyle) > int(lineStyle))
        return 0;
    if (side.lineStyle == lineStyle && side.width > strokeWidth)
        return 0;
    // A double border covers two strokes and the gap between them, three widths in all. A double
    // side of width 1 therefore counts as 3 and gives (3 - 1) / 2 = 1, while a solid side of width
    // 1 gives 0.
    const double t = side.lineStyle == BorderLineStyle::double_ ? side.width * 3 : side.width;
    return t > 1 ? (t - 1) / 2 : 0;
}

double BorderPainter::extensionFromJunction(const BorderStyle &a, const BorderStyle &b, BorderLineStyle lineStyle, double strokeWidth)
{
    // The longer reach wins, so the edge covers the junction on whichever side the thicker border
    // lies.
    return std::max(singlePerpExtension(a, lineStyle, strokeWidth), singlePerpExtension(b, lineStyle, strokeWidth));
}

QPointF BorderPainter::extendStart(QPointF start, QPointF end, double e)
{
    if (e == 0)
        return start;
    // The longer axis decides the direction, which assumes edges parallel to an axis. Subtracting
    // moves the start outwards because start is the left or top end.
    const bool horizontal = std::abs(end.x() - start.x()) > std::abs(end.y() - start.y());
    return horizontal ? QPointF(start.x() - e, start.y()) : QPointF(start.x(), start.y() - e);
}

QPointF BorderPainter::extendEnd(QPointF start, QPointF end, double e)
{
    if (e == 0)
        return end;
    const bool horizontal = std::abs(end.x() - start.x()) > std::abs(end.y() - start.y());
    return horizontal ? QPointF(end.x() + e, end.y()) : QPointF(end.x(), end.y() + e);
}

void BorderPainter::drawBorderEdge(QPainter &painter, QPointF start, QPointF end, QPen &pen, BorderLineStyle lineStyle,
                                   double strokeWidth, const BorderStyle &startPerpA, const BorderStyle &startPerpB,
                                   const BorderStyle &endPerpA, const BorderStyle &endPerpB, int direction)
{
    const double startExtension = extensionFromJunction(startPerpA, startPerpB, lineStyle, strokeWidth);
    double endExtension = extensionFromJunction(endPerpA, endPerpB, lineStyle, strokeWidth);
    // The far end gets one more unit when it is extended at all. Between two solid sides of width
    // 3, a solid edge of width 3 grows by 1 at the start and by 2 at the end.
    endExtension = endExtension > 0 ? endExtension + 1 : 0;
    const QPointF a = extendStart(start, end, startExtension);
    const QPointF b = extendEnd(start, end, endExtension);
    switch (lineStyle) {
    case BorderLineStyle::none:
        return;
    case BorderLineStyle::dotted:
        drawDashedLine(painter, pen, a, b, strokeWidth, 2 * strokeWidth);
        return;
    case BorderLineStyle::dashed:
        drawDashedLine(painter, pen, a, b, 4 * strokeWidth, 2 * strokeWidth);
        return;
    case BorderLineStyle::solid:
        painter.setPen(pen);
        painter.drawLine(a, b);
        return;
    case BorderLineStyle::double_:
        // The unextended points are passed on purpose: drawDoubleLine applies the extensions
        // itself, and using a and b would count them twice.
        drawDoubleLine(painter, pen, start, end, strokeWidth, startExtension, endExtension, startPerpA, startPerpB, endPerpA,
                       endPerpB, direction);
        return;
    }
}

void BorderPainter::drawDashedLine(QPainter &painter, const QPen &pen, QPointF start, QPointF end, double dash, double gap)
{
    const double length = std::max(std::abs(end.x() - start.x()), std::abs(end.y() - start.y()));
    // A zero length would divide by zero below, and a period that is not positive would keep the
    // loop from advancing.
    if (length == 0 || dash + gap <= 0)
        return;
    painter.setPen(pen);
    const QPointF delta = end - start;
    for (double o = 0; o < length; o += dash + gap) {
        // The last dash is cut at the end of the line. With length 10, dash 4 and gap 2, the
        // strokes run from 0 to 4 and from 6 to 10.
        const double to = std::min(o + dash, length);
        painter.drawLine(start + delta * (o / length), start + delta * (to / length));
    }
}

bool BorderPainter::isDoublePerp(const BorderStyle &side) { return !absent(side) && side.lineStyle == BorderLineStyle::double_; }

// Draws strokes A and B at distance s on opposite sides of the edge's centre line. A runs into the
// junction by the extension unless both perpendicular sides there are double, while B already
// stops short when one of them is.
void BorderPainter::drawDoubleLine(QPainter &painter, const QPen &pen, QPointF start, QPointF end, double s, double startExtension,
                                   double endExtension, const BorderStyle &startPerpA, const BorderStyle &startPerpB,
                                   const BorderStyle &endPerpA, const BorderStyle &endPerpB, int direction)
{
    const bool bothStart = isDoublePerp(startPerpA) && isDoublePerp(startPerpB);
    const bool anyStart = isDoublePerp(startPerpA) || isDoublePerp(startPerpB);
    const bool bothEnd = isDoublePerp(endPerpA) && isDoublePerp(endPerpB);
    const bool anyEnd = isDoublePerp(endPerpA) || isDoublePerp(endPerpB);
    // The sign of direction picks A's side. For a horizontal edge, -1 puts A above the centre line
    // and B below it, since y grows downwards.
    const double g = direction * s;
    const bool horizontal = std::abs(end.x() - start.x()) > std::abs(end.y() - start.y());
    painter.setPen(pen);
    if (horizontal) {
        const double aStart = bothStart ? start.x() + 1 : start.x() - std::max(0.0, startExtension - 1);
        const double aEnd = bothEnd ? end.x() : end.x() + endExtension;
        const double bStart = anyStart ? start.x() + 1 : start.x() - 1;
        const double bEnd = anyEnd ? end.x() : end.x() + 1;
        const double yA = start.y() + g;
        const double yB = start.y() - g;
        painter.drawLine(QPointF(aStart, yA), QPointF(aEnd, yA));
        painter.drawLine(QPointF(bStart, yB), QPointF(bEnd, yB));
        // Where double borders meet from both sides, both strokes start one unit inside, and a dot
        // on either stroke bridges the crossing at the perpendicular border's outer line.
        if (bothStart) {
            drawCornerDot(painter, pen, start.x() + 0.5 - s, yA);
            drawCornerDot(painter, pen, start.x() + 0.5 - s, yB);
        }
        if (bothEnd) {
            drawCornerDot(painter, pen, end.x() + 0.5 + s, yA);
            drawCornerDot(painter, pen, end.x() + 0.5 + s, yB);
        }
    } else {
        const double aStart = bothStart ? start.y() + 1 : start.y() - startExtension;
        const double aEnd = bothEnd ? end.y() : end.y() + endExtension;
        const double bStart = anyStart ? start.y() + 1 : start.y() - 1;
        const double bEnd = anyEnd ? end.y() : end.y() + 1;
        const double xA = start.x() + g;
        const double xB = start.x() - g;
        painter.drawLine(QPointF(xA, aStart), QPointF(xA, aEnd));
        painter.drawLine(QPointF(xB, bStart), QPointF(xB, bEnd));
        if (bothStart) {
            drawCornerDot(painter, pen, xA, start.y() + 0.5 - s);
            drawCornerDot(painter, pen, xB, start.y() + 0.5 - s);
        }
        if (bothEnd) {
            drawCornerDot(painter, pen, xA, end.y() + 0.5 + s);
            drawCornerDot(painter, pen, xB, end.y() + 0.5 + s);
        }
    }
}

void BorderPainter::drawCornerDot(QPainter &painter, const QPen &pen, double x, double y)
{
    painter.setPen(pen);
    // Flooring puts the dot on whole coordinates, so 10.5 - 1 = 9.5 becomes a stroke from 9 to 10.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    painter.drawLine(QPointF(fx, fy), QPointF(fx + 1, fy));
}

} // namespace worksheet
