#pragma once

#include <QPainter>
#include <QPointF>
#include <QSizeF>

namespace worksheet {

// What one paint of an overlay layer gets. The scroll offset is in
// unzoomed content pixels for the header, selection and frozen layers and in
// screen pixels for the cut and formula-reference layers.
struct LayerPaintContext {
    QPainter *painter = nullptr;
    QSizeF size;
    QPointF scrollOffset;
    double zoom = 1.0;
};

// An overlay drawn above the tiles in screen space.
class RenderLayer {
public:
    virtual ~RenderLayer() = default;
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    virtual void paint(const LayerPaintContext &context) = 0;

private:
    bool _enabled = true;
};

} // namespace worksheet
