/*
 * Changes the zoom and works out the scroll change that holds the focal point still, either in one
 * step or over a gesture measured from its start.
 */
#include "worksheet_view/interaction/scale_handler.h"

#include <cmath>

namespace worksheet {

QPointF ScaleHandler::zoomBy(QPointF f, QPointF s, double factor)
{
    const double z = _zoom->value();
    const double next = ZoomController::clamp(factor * z);
    if (next == z)
        return QPointF();
    _zoom->setValue(next);
    // With focal x 100, scroll 50 and zoom 1 to 2, the content at 150 moves to 300, so the scroll
    // must grow by 150.
    return QPointF((f.x() + s.x()) / z * next - f.x() - s.x(), (f.y() + s.y()) / z * next - f.y() - s.y());
}

void ScaleHandler::onScaleStart(QPointF focalPoint, QPointF scroll)
{
    _focalPoint = focalPoint;
    _startScroll = scroll;
    _startZoom = _zoom->value();
    _isScaling = true;
}

void ScaleHandler::onScaleUpdate(QPointF focalPoint, double scale)
{
    if (!_isScaling)
        return;
    _focalPoint = focalPoint;
    // The scale is relative to the gesture's start, so it multiplies the start zoom, not the
    // current one.
    _zoom->setValue(ZoomController::clamp(_startZoom * scale));
}

QPointF ScaleHandler::scrollAdjustment() const
{
    const double z = _zoom->value();
    if (!_isScaling || std::abs(z - _startZoom) < 0.001)
        return QPointF();
    const QPointF f = _focalPoint;
    const QPointF s0 = _startScroll;
    return QPointF((f.x() + s0.x()) / _startZoom * z - f.x() - s0.x(), (f.y() + s0.y()) / _startZoom * z - f.y() - s0.y());
}

} // namespace worksheet
