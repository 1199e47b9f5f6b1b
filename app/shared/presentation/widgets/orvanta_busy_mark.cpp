/*
 * Draws an arc and advances its start angle on a timer that runs from the show event to the hide
 * event.
 */
#include "shared/presentation/widgets/orvanta_busy_mark.h"

#include "core/theme/presentation/app_theme.h"

#include <QPainter>
#include <QPen>
#include <QTimerEvent>

#include <algorithm>

namespace {

// A turn a second, in steps of 30 degrees.
constexpr int kStepMs = 1000 / 12;
// Qt measures arcs in sixteenths of a degree: 30 * 16 = 480 a step, so twelve steps make the full
// 5760 and the angle is 0 again.
constexpr int kStep = 30 * 16;
// Three quarters of the circle are drawn.
constexpr int kSpan = 270 * 16;

} // namespace

OrvantaBusyMark::OrvantaBusyMark(int diameter, QWidget *parent) : QWidget(parent), _diameter(std::max(diameter, 6))
{
    setFixedSize(_diameter, _diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize OrvantaBusyMark::sizeHint() const
{
    return {_diameter, _diameter};
}

void OrvantaBusyMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = std::max(1.5, _diameter / 8.0);
    QPen pen(OrvantaColors::primary, width);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the pen lies outside the arc's path, so the inset keeps it within the widget: diameter
    // 16 gives a pen of 2 and an inset of 1.5.
    const qreal inset = width / 2 + 0.5;
    // Positive angles run counter-clockwise in Qt; the minus makes the mark turn clockwise.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -_angle, kSpan);
}

void OrvantaBusyMark::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _timer.start(kStepMs, this);
}

void OrvantaBusyMark::hideEvent(QHideEvent *event)
{
    _timer.stop();
    QWidget::hideEvent(event);
}

void OrvantaBusyMark::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    _angle = (_angle + kStep) % (360 * 16);
    update();
}
