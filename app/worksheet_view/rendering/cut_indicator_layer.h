#pragma once

#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet_view/rendering/render_layer.h"

#include <optional>

namespace worksheet {

// Marching ants around a cut range waiting to be pasted: black dashes of 6
// with gaps of 4, moving 10 pixels a second. Scroll offsets are screen pixels.
class CutIndicatorLayer final : public RenderLayer {
public:
    explicit CutIndicatorLayer(const LayoutSolver *layout) : _layout(layout) {}

    std::optional<CellRange> range;
    double phase = 0; // 0 to 1

    void paint(const LayerPaintContext &context) override;
    static void drawDashedLine(QPainter &painter, QPointF from, QPointF to, double phase);

private:
    const LayoutSolver *_layout;
};

} // namespace worksheet
