/*
 * Draws the selection, its handles and the fill and move previews over the cells, and requests a
 * repaint when the selection controller signals a change. Without a selected range nothing is
 * drawn, previews included.
 */
#include "worksheet_view/rendering/selection_layer.h"

namespace worksheet {

SelectionLayer::SelectionLayer(std::function<void()> repaintRequest, const SelectionRenderer *renderer, SelectionController *selection,
                               bool showFillHandle_, bool showSelectionHandles_)
    : showFillHandle(showFillHandle_), showSelectionHandles(showSelectionHandles_), _repaintRequest(std::move(repaintRequest)),
      _renderer(renderer), _selection(selection)
{
    _connection = QObject::connect(selection, &SelectionController::changed, [this] { markNeedsPaint(); });
}

void SelectionLayer::paint(const LayerPaintContext &context)
{
    if (!enabled())
        return;
    const std::optional<CellRange> range = _selection->selectedRange();
    if (!range)
        return;
    QPainter &p = *context.painter;
    const std::optional<CellCoordinate> &anchor = _selection->anchor();
    // A single cell with an anchor gets the focus look; a single cell without one goes to
    // paintSelection, which also keeps the dereference below valid.
    if (range->cellCount() > 1 || !anchor)
        _renderer->paintSelection(p, *range, context.scrollOffset, context.zoom, anchor);
    else
        _renderer->paintFocusCell(p, context.scrollOffset, *anchor, context.zoom);
    if (showFillHandle)
        _renderer->paintFillHandle(p, *range, context.scrollOffset, context.zoom);
    if (showSelectionHandles)
        _renderer->paintSelectionHandles(p, *range, context.scrollOffset, context.zoom);
    // The previews come last so that they lie on top of the selection and its handles.
    if (fillPreviewRange)
        _renderer->paintFillPreview(p, *fillPreviewRange, context.scrollOffset, context.zoom);
    if (movePreviewRange)
        _renderer->paintMovePreview(p, *movePreviewRange, context.scrollOffset, context.zoom);
}

} // namespace worksheet
