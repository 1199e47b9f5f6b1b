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
// bands are painted from the grid data model; asked to keep pictures, each
// band painted onto an image at whole device pixels is kept as an image of
// the target's format and copied while its cells, place and scroll stay.
class FrozenLayer final : public RenderLayer {
public:
    FrozenLayer(const SparseWorksheetData *data, FreezeConfig freezeConfig, bool showOverflowHashes, const LayoutSolver *layout,
                double fontSize);
    ~FrozenLayer() override;
    FrozenLayer(const FrozenLayer &) = delete;
    FrozenLayer &operator=(const FrozenLayer &) = delete;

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

    // Whether the next paints may keep and reuse band pictures; a paint
    // that may not draws the bands directly and leaves the pictures kept.
    void setKeepPictures(bool keep) { _keepPictures = keep; }
    // After a change of the layout or the merges: the pictures are dropped.
    void invalidatePictures();
    // After a change of cells in the frozen rows or columns: the pictures
    // are painted again, except by a frame allowed to show stale ones. A
    // band's neighbours outside the panes are compared by each paint.
    void markPicturesStale();
    // Whether the next paint may copy a stale picture that still fits the
    // band's place (a frame that spent its time on tiles), leaving the band
    // to the next frame.
    void setAllowStale(bool allow) { _allowStale = allow; }
    // Bands copied from a kept picture by the last paint, and those of them
    // that were stale.
    int lastReusedCount() const { return _lastReused; }
    int lastStaleCount() const { return _lastStale; }

private:
    enum class Band { corner, rows, columns };
    void paintBand(QPainter &painter, const QRectF &rect, Band band, QPointF scroll, double zoom);
    void drawBand(QPainter &painter, const QRectF &rect, Band band, QPointF scroll, double zoom, int firstRow, int lastRow,
                  int firstColumn, int lastColumn) const;
    // A band's kept picture and what it was painted for.
    struct BandPicture {
        QImage image;
        QRectF rect;
        double scroll = 0;
        double zoom = 0;
        double deviceScale = 0;
        int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
        double firstPosition = 0, lastPosition = 0;
        size_t neighbours = 0;
        bool stale = false;
    };
    // What a band reads of the cells beside it outside the panes: the
    // styles of those its edge borders meet; none when a text of the band
    // is placed by how far the cells beside it are empty.
    std::optional<size_t> neighbourPrint(Band band, int firstRow, int lastRow, int firstColumn, int lastColumn) const;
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
    bool _keepPictures = false;
    BandPicture _pictures[3];
    bool _allowStale = false;
    int _lastReused = 0;
    int _lastStale = 0;
};

} // namespace worksheet
