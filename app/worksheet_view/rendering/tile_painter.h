#pragma once

#include "worksheet_view/rendering/cell_content_painter.h"
#include "worksheet_view/rendering/zoom_bucket.h"

#include <QPen>
#include <QPicture>
#include <memory>
#include <optional>

namespace worksheet {

// Records one tile of cells into a picture: white background, gridlines,
// cell backgrounds, cell text (with spill from up to 10 columns beyond the
// tile) and borders, each by the zoom bucket's level of detail. It reads
// only the grid data model.
class TilePainter {
public:
    static constexpr Argb kGridlineColor = 0xFFD4D4D4;
    static constexpr int kSpillMargin = 10;

    TilePainter(const SparseWorksheetData *data, const LayoutSolver *layout, double fontSize, bool showOverflowHashes);

    void setMergedCells(const MergedCellRegistry *mergedCells);
    const std::optional<CellRange> &editingRange() const { return _editingRange; }
    void setEditingRange(const std::optional<CellRange> &range) { _editingRange = range; }
    // The frozen panes draw the cells above row `rows` and left of column
    // `columns` over the tiles (0 and 0: no panes). A wrapped text there
    // never leaves its cell, so it is not drawn into tiles that never show
    // it; nor are the grounds and texts of cells well inside the panes,
    // save a side text that could spill out of them.
    void setCoveredPanes(int rows, int columns)
    {
        _coveredRows = rows;
        _coveredColumns = columns;
    }
    int coveredRows() const { return _coveredRows; }
    int coveredColumns() const { return _coveredColumns; }
    double defaultFontSize() const { return _content.fontSize(); }
    bool showOverflowHashes() const { return _content.showOverflowHashes(); }

    std::unique_ptr<QPicture> renderTile(const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket) const;
    // The tile drawn straight into an image at a device scale (zoom times
    // the screen's pixel ratio), one content pixel wider and taller.
    // A spare image of the same size (the tile's previous raster) is drawn
    // into instead of new memory when nothing else shares it and the tile's
    // white ground covers it whole.
    QImage rasterizeTile(const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket, double scale,
                         QImage spare = QImage()) const;
    // The size of the image rasterizeTile draws at that scale.
    static QSize rasterSize(const QRectF &tileBounds, double scale);
    // The same drawing on any painter, in tile-local content pixels.
    void paintTile(QPainter &painter, const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket) const;

private:
    void renderGridlines(QPainter &painter, const QRectF &tileBounds, const CellRange &cellRange) const;
    void renderCells(QPainter &painter, const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket) const;
    void renderBorders(QPainter &painter, const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket) const;

    const SparseWorksheetData *_data;
    const LayoutSolver *_layout;
    const MergedCellRegistry *_mergedCells = nullptr;
    CellContentPainter _content;
    std::optional<CellRange> _editingRange;
    int _coveredRows = 0;
    int _coveredColumns = 0;
    QPen _gridlinePen;
};

} // namespace worksheet
