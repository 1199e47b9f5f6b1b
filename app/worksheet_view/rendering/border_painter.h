#pragma once

#include "worksheet/core/models/cell_style.h"

#include <QPainter>
#include <QPen>
#include <QPointF>

namespace worksheet {

// Draws one cell edge in its line kind, lengthened into the junctions with
// perpendicular borders, and double lines with closed corners.
class BorderPainter {
public:
    // start is the left or top end. The pen's colour and width are set by the
    // caller; direction (−1 or +1) places line A of a double border.
    static void drawBorderEdge(QPainter &painter, QPointF start, QPointF end, QPen &pen, BorderLineStyle lineStyle,
                               double strokeWidth, const BorderStyle &startPerpA, const BorderStyle &startPerpB,
                               const BorderStyle &endPerpA, const BorderStyle &endPerpB, int direction);

    static double extensionFromJunction(const BorderStyle &a, const BorderStyle &b, BorderLineStyle lineStyle, double strokeWidth);
    static double singlePerpExtension(const BorderStyle &side, BorderLineStyle lineStyle, double strokeWidth);

private:
    static QPointF extendStart(QPointF start, QPointF end, double e);
    static QPointF extendEnd(QPointF start, QPointF end, double e);
    static void drawDashedLine(QPainter &painter, const QPen &pen, QPointF start, QPointF end, double dash, double gap);
    static void drawDoubleLine(QPainter &painter, const QPen &pen, QPointF start, QPointF end, double s, double startExtension,
                               double endExtension, const BorderStyle &startPerpA, const BorderStyle &startPerpB,
                               const BorderStyle &endPerpA, const BorderStyle &endPerpB, int direction);
    static bool isDoublePerp(const BorderStyle &side);
    static void drawCornerDot(QPainter &painter, const QPen &pen, double x, double y);
};

} // namespace worksheet
