/*
 * Draws a handful of icons with QPainter calls instead of loading image files. Each function wraps
 * a drawing in a DrawnIconEngine, and the QIcon it returns owns that engine. When the icon is
 * needed, the engine maps the 24-unit grid onto the target and runs the drawing with a colour
 * picked from the icon mode, so the drawings hold coordinates and stroke widths but no sizes or
 * colours.
 */
#include "shared/presentation/widgets/orvanta_icons.h"

#include "core/theme/presentation/app_theme.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Paints on a 24 by 24 grid, scaled into the requested rectangle.
using Drawing = std::function<void(QPainter &, const QColor &)>;

class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(Drawing drawing) : _drawing(std::move(drawing)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The largest centred square keeps the shape undistorted. In a 40 by 16 rectangle the side
        // is 16, the drawing starts 12 pixels in, and one grid unit is 2/3 of a pixel.
        const int side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        _drawing(*painter, mode == QIcon::Disabled ? OrvantaColors::disabled : OrvantaColors::onSurface);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap holds undefined pixels, and the drawings cover only part of it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine *clone() const override { return new DrawnIconEngine(_drawing); }

private:
    Drawing _drawing;
};

// Round caps reach half the width past each end point, so lines drawn one by one still join
// without notches; coordinates near the grid's edge must leave room for that.
QPen strokeOf(const QColor &color, qreal width = 2.0)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

} // namespace

namespace OrvantaIcons {

QIcon add()
{
    return QIcon(new DrawnIconEngine([](QPainter &p, const QColor &c) {
        p.setPen(strokeOf(c, 2.4));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
    }));
}

QIcon remove()
{
    return QIcon(new DrawnIconEngine([](QPainter &p, const QColor &c) {
        p.setPen(strokeOf(c));
        p.setBrush(Qt::NoBrush);
        // Lid, handle, can and its ribs.
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawLine(QPointF(9.5, 6.5), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawLine(QPointF(14, 4), QPointF(14.5, 6.5));
        // Left open at the top, where the lid line closes the shape; the brush must stay off, as a
        // fill would close it and cover the inside.
        QPainterPath can;
        can.moveTo(6, 6.5);
        can.lineTo(7.2, 20);
        can.lineTo(16.8, 20);
        can.lineTo(18, 6.5);
        p.drawPath(can);
        p.setPen(strokeOf(c, 1.6));
        p.drawLine(QPointF(10, 10), QPointF(10.3, 16.5));
        p.drawLine(QPointF(14, 10), QPointF(13.7, 16.5));
    }));
}

QIcon edit()
{
    return QIcon(new DrawnIconEngine([](QPainter &p, const QColor &c) {
        p.setPen(strokeOf(c));
        p.setBrush(Qt::NoBrush);
        QPainterPath pencil;
        pencil.moveTo(4.5, 19.5);
        pencil.lineTo(5.5, 15);
        pencil.lineTo(15.5, 5);
        pencil.lineTo(19, 8.5);
        pencil.lineTo(9, 18.5);
        pencil.closeSubpath();
        p.drawPath(pencil);
        // Runs parallel to the pencil's upper end, moved 2 units left and 2 down, which sets off
        // the tip there.
        p.drawLine(QPointF(13.5, 7), QPointF(17, 10.5));
    }));
}

QIcon person()
{
    return QIcon(new DrawnIconEngine([](QPainter &p, const QColor &c) {
        // Filled rather than outlined: the line shows it at some 14 pixels.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The head ends at 11.3 and the shoulders begin at 13.3. That gap of 2 units is about 1.2
        // pixels at a size of 14, so the two still read as separate shapes.
        p.drawEllipse(QPointF(12, 7), 4.3, 4.3);
        QPainterPath shoulders;
        shoulders.moveTo(3.5, 21);
        shoulders.cubicTo(3.5, 16, 7.5, 13.3, 12, 13.3);
        shoulders.cubicTo(16.5, 13.3, 20.5, 16, 20.5, 21);
        shoulders.closeSubpath();
        p.drawPath(shoulders);
    }));
}

} // namespace OrvantaIcons
