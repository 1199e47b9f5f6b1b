#pragma once

#include "worksheet/core/models/freeze_config.h"
#include "worksheet_view/rendering/cell_content_painter.h"
#include "worksheet_view/rendering/render_layer.h"
#include "worksheet_view/rendering/selection_renderer.h"

namespace worksheet {

class SelectionController;

// The frozen rows (following horizontal scrolling), the frozen columns
// (following vertical scrolling) and their corner, drawn again over the
// scrolling tiles, with a separator at the inner edge of each band. The
// bands are painted directly every frame from the grid data model.
class FrozenLayer final : public RenderLayer {
public:
    FrozenLayer(const SparseWorksheetData *data, FreezeConfig freezeConfig, bool showOverflowHashes, const LayoutSolver *layout,
                double fontSize);

    void setMergedCells(const MergedCellRegistry *mergedCells);
    const FreezeConfig &freezeConfig() const { return _freezeConfig; }
    double frozenRowsHeight() const;
    double frozenColumnsWidth() const;

    // Origin at the top-left corner of the scrolling area.
    void paint(const LayerPaintContext &context) override;

    // The selection over the frozen bands (the layer covers the one drawn
    // over the scrolled cells). Origin as for paint; scroll unzoomed.
    void paintSelection(QPainter &painter, QSizeF size, QPointF scroll, double zoom, const SelectionRenderer &renderer,
                        const SelectionController &selection, bool showFillHandle) const;

    static int lastVisibleIndex(int index, int count);

private:
    enum class Band { corner, rows, columns };
    void paintBand(QPainter &painter, const QRectF &rect, Band band, QPointF scroll, double zoom) const;
    void paintGridlines(QPainter &painter, const QRectF &rect, int firstRow, int lastRow, int firstColumn, int lastColumn, QPointF scroll,
                        double zoom) const;
    void paintCell(QPainter &painter, CellCoordinate cell, const QRectF &rect, double zoom) const;
    void paintSeparators(QPainter &painter, QSizeF size, double frozenHeight, double frozenWidth) const;
    void paintSelectionPart(QPainter &painter, QPointF offset, double zoom, const SelectionRenderer &renderer,
                            const SelectionController &selection, bool showFillHandle) const;

    const SparseWorksheetData *_data;
    FreezeConfig _freezeConfig;
    const LayoutSolver *_layout;
    const MergedCellRegistry *_mergedCells = nullptr;
    CellContentPainter _content;
};

} // namespace worksheet
