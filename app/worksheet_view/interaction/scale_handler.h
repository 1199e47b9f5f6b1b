#pragma once

#include "worksheet_view/interaction/zoom_controller.h"

#include <QPointF>

namespace worksheet {

// Zooming about a focal point: trackpad pinches, Ctrl+wheel and the
// two-finger pinch of touch mode. Results are the scroll change that keeps
// the content under the focal point in place.
class ScaleHandler {
public:
    explicit ScaleHandler(ZoomController *zoom) : _zoom(zoom) {}

    QPointF zoomBy(QPointF focalPoint, QPointF scroll, double factor);
    void onScaleStart(QPointF focalPoint, QPointF scroll);
    void onScaleUpdate(QPointF focalPoint, double scale);
    void onScaleEnd() { _isScaling = false; }
    QPointF scrollAdjustment() const;
    bool isScaling() const { return _isScaling; }

private:
    ZoomController *_zoom;
    bool _isScaling = false;
    double _startZoom = 1;
    QPointF _focalPoint;
    QPointF _startScroll;
};

} // namespace worksheet
