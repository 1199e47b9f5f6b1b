#pragma once

#include "worksheet_view/interaction/selection_controller.h"
#include "worksheet_view/rendering/render_layer.h"
#include "worksheet_view/rendering/selection_renderer.h"

#include <functional>

namespace worksheet {

// The selection over the scrolled cells, with the fill handle (mouse) or
// the round handles (touch) and the previews of a fill or move drag.
class SelectionLayer final : public RenderLayer {
public:
    SelectionLayer(std::function<void()> repaintRequest, const SelectionRenderer *renderer, SelectionController *selection,
                   bool showFillHandle = true, bool showSelectionHandles = false);
    ~SelectionLayer() override { dispose(); }

    void paint(const LayerPaintContext &context) override;
    void markNeedsPaint() { if (_repaintRequest) _repaintRequest(); }
    void dispose() { QObject::disconnect(_connection); }

    bool showFillHandle = true;
    bool showSelectionHandles = false;
    std::optional<CellRange> fillPreviewRange;
    std::optional<CellRange> movePreviewRange;

private:
    std::function<void()> _repaintRequest;
    const SelectionRenderer *_renderer;
    SelectionController *_selection;
    QMetaObject::Connection _connection;
};

} // namespace worksheet
