#pragma once

#include "worksheet/core/formula/formula_token.h"
#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet_view/rendering/render_layer.h"

#include <QList>
#include <functional>
#include <optional>

namespace worksheet {

// Frames, each in its token's colour, around the cells and ranges named in
// the formula being typed; the active token is drawn with moving dashes.
// Scroll offsets are screen pixels.
class FormulaReferenceLayer final : public RenderLayer {
public:
    FormulaReferenceLayer(const LayoutSolver *layout, std::function<void()> repaintRequest)
        : _layout(layout), _repaintRequest(std::move(repaintRequest))
    {
    }

    QList<FormulaToken> tokens;
    int activeIndex = -1;
    double phase = 0;

    void paint(const LayerPaintContext &context) override;
    std::optional<QRectF> tokenBounds(const FormulaToken &token, QPointF scroll, double zoom) const;
    void markNeedsPaint() { if (_repaintRequest) _repaintRequest(); }

private:
    const LayoutSolver *_layout;
    std::function<void()> _repaintRequest;
};

} // namespace worksheet
