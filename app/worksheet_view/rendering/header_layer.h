/*
 * Declares the overlay that joins a header renderer, a selection controller and two span queries;
 * renderer and controller are borrowed pointers that paint uses unchecked, so both must outlive
 * the painting.
 */
#pragma once

#include "worksheet/core/models/freeze_config.h"
#include "worksheet_view/interaction/selection_controller.h"
#include "worksheet_view/rendering/header_renderer.h"
#include "worksheet_view/rendering/render_layer.h"

#include <QMetaObject>
#include <functional>

namespace worksheet {

// The header bands with the frozen headers kept in place and the separators
// that end the frozen part of each band.
class HeaderLayer final : public RenderLayer {
public:
    using SpanQuery = std::function<SpanRange(double scrollOffset, double visibleExtent)>;

    HeaderLayer(FreezeConfig freezeConfig, SpanQuery visibleColumns, SpanQuery visibleRows, std::function<void()> repaintRequest,
                const HeaderRenderer *renderer, SelectionController *selection);
    ~HeaderLayer() override { dispose(); }

    // Takes effect at the next paint; no repaint is requested here.
    void setFreezeConfig(FreezeConfig config) { _freezeConfig = config; }
    void paint(const LayerPaintContext &context) override;
    void markNeedsPaint() { if (_repaintRequest) _repaintRequest(); }
    // The connected lambda captures this, so the destructor must cut the connection before the
    // members it uses are gone. Calling it twice is harmless.
    void dispose() { QObject::disconnect(_connection); }

private:
    FreezeConfig _freezeConfig;
    SpanQuery _visibleColumns;
    SpanQuery _visibleRows;
    std::function<void()> _repaintRequest;
    const HeaderRenderer *_renderer;
    SelectionController *_selection;
    QMetaObject::Connection _connection;
};

} // namespace worksheet
