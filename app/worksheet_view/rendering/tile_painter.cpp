/*
 * Draws one tile of the sheet, either recorded as a picture or rasterised at a given scale; both
 * go through paintTile. That lays down white, gridlines, cell backgrounds, texts and borders in
 * this order, in coordinates relative to the tile's top left corner. The zoom bucket decides
 * whether lines and texts are drawn at all. A merged region is treated as one cell at its anchor,
 * and cells under the frozen panes are left out where nothing of them could show.
 */
#include "worksheet_view/rendering/tile_painter.h"

#include "worksheet_view/rendering/cell_border_renderer.h"
#include "worksheet_view/rendering/tile_raster_pool.h"

#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace worksheet {

namespace {

double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

} // namespace

TilePainter::TilePainter(const SparseWorksheetData *data, const LayoutSolver *layout, double fontSize, bool showOverflowHashes)
    : _data(data), _layout(layout), _content(data, layout, fontSize, showOverflowHashes)
{
    // Width 0 and the cosmetic flag keep a gridline one device pixel wide, also when a picture is
    // replayed under a zoom.
    _gridlinePen = QPen(QColor::fromRgba(kGridlineColor), 0);
    _gridlinePen.setCosmetic(true);
    _gridlinePen.setCapStyle(Qt::FlatCap);
}

void TilePainter::setMergedCells(const MergedCellRegistry *mergedCells)
{
    // The content painter is given the same registry, so both must be set together or texts and
    // fills could follow different merges.
    _mergedCells = mergedCells;
    _content.setMergedCells(mergedCells);
}

std::unique_ptr<QPicture> TilePainter::renderTile(const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket) const
{
    auto picture = std::make_unique<QPicture>();
    QPainter painter(picture.get());
    paintTile(painter, tileBounds, cellRange, bucket);
    painter.end();
    picture->setBoundingRect(QRect(0, 0, int(tileBounds.width()) + 1, int(tileBounds.height()) + 1));
    return picture;
}

QSize TilePainter::rasterSize(const QRectF &tileBounds, double scale)
{
    // Must match the size rasterizeTile computes, or a raster taken from the pool at this size
    // would not fit there.
    return QSize(int(std::ceil((tileBounds.width() + 1) * scale)), int(std::ceil((tileBounds.height() + 1) * scale)));
}

QImage TilePainter::rasterizeTile(const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket, double scale,
                                  QImage spare) const
{
    const double exactWidth = (tileBounds.width() + 1) * scale;
    const double exactHeight = (tileBounds.height() + 1) * scale;
    const int width = int(std::ceil(exactWidth));
    const int height = int(std::ceil(exactHeight));
    // A spare is reused only when the scaled size is whole, since the white fill then covers each
    // of its old pixels: 257 × 2 = 514 qualifies, 257 × 1.25 = 321.25 does not.
    const bool covered = width == exactWidth && height == exactHeight;
    QImage image;
    // An image sharing its pixels would be copied on the first write, so only a detached one saves
    // an allocation.
    if (covered && spare.width() == width && spare.height() == height && spare.format() == QImage::Format_ARGB32_Premultiplied
        && spare.isDetached())
        image = std::move(spare);
    else {
        TileRasterPool::give(std::move(spare));
        image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    }
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintTile(painter, tileBounds, cellRange, bucket);
    painter.end();
    return image;
}

void TilePainter::paintTile(QPainter &painter, const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket) const
{
    painter.save();
    // One pixel more than the tile on the right and at the bottom, so that a gridline exactly on
    // the far edge still fits.
    const QRectF area(0, 0, tileBounds.width() + 1, tileBounds.height() + 1);
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, Qt::white);
    // Gridlines come before the cells so that a coloured background covers them, and borders come
    // last so that no fill covers them.
    if (zoomBucketDrawsLines(bucket))
        renderGridlines(painter, tileBounds, cellRange);
    renderCells(painter, tileBounds, cellRange, bucket);
    if (zoomBucketDrawsLines(bucket))
        renderBorders(painter, tileBounds, cellRange, bucket);
    painter.restore();
}

void TilePainter::renderGridlines(QPainter &painter, const QRectF &tileBounds, const CellRange &cellRange) const
{
    const int rowCount = _layout->rowCount();
    const int columnCount = _layout->columnCount();
    const int firstRow = std::clamp(cellRange.startRow, 0, rowCount);
    const int lastRow = std::clamp(cellRange.endRow, 0, rowCount - 1);
    const int firstColumn = std::clamp(cellRange.startColumn, 0, columnCount);
    const int lastColumn = std::clamp(cellRange.endColumn, 0, columnCount - 1);
    QList<MergeRegion> regions;
    if (_mergedCells && _mergedCells->regionCount() > 0)
        regions = _mergedCells->regionsInRange(cellRange);
    const double width = tileBounds.width();
    const double height = tileBounds.height();
    QPainterPath path;

    // Boundary i is the left edge of column i. Boundary 0 is skipped, and the sheet's closing edge
    // is added only when the tile reaches the last column: columns 7 to 9 of 10 give boundaries 7
    // to 10.
    const int lastBoundaryX = lastColumn == columnCount - 1 ? columnCount : lastColumn;
    for (int i = std::max(firstColumn, 1); i <= lastBoundaryX; ++i) {
        const double x = _layout->columns().positionAt(i) - tileBounds.left();
        if (x < 0 || x > width)
            continue;
        QList<MergeRegion> crossing;
        // A merge over columns 1 to 3 interrupts boundaries 2 and 3 but keeps 1 and 4, its outer
        // edges.
        for (const MergeRegion &region : regions)
            if (region.range.startColumn < i && i <= region.range.endColumn)
                crossing.append(region);
        std::sort(crossing.begin(), crossing.end(), [](const MergeRegion &a, const MergeRegion &b) { return a.range.startRow < b.range.startRow; });
        // Walks down the boundary and draws the pieces between merges, which is why these must be
        // sorted by row. In a tile 256 high, a merge from 40 to 80 leaves 0 to 40 and 80 to 256. A
        // merge starting above the tile has a negative top, so nothing is drawn before it.
        double cursor = 0;
        for (const MergeRegion &region : crossing) {
            const double top = roundHalfAway(_layout->rows().positionAt(region.range.startRow) - tileBounds.top());
            const double bottom = roundHalfAway(_layout->rows().positionAt(region.range.endRow + 1) - tileBounds.top());
            if (top > cursor) {
                path.moveTo(x, cursor);
                path.lineTo(x, top);
            }
            cursor = bottom;
        }
        if (cursor < height) {
            path.moveTo(x, cursor);
            path.lineTo(x, height);
        }
    }

    // The same scheme for row boundaries, with the cursor running from left to right.
    const int lastBoundaryY = lastRow == rowCount - 1 ? rowCount : lastRow;
    for (int j = std::max(firstRow, 1); j <= lastBoundaryY; ++j) {
        const double y = _layout->rows().positionAt(j) - tileBounds.top();
        if (y < 0 || y > height)
            continue;
        QList<MergeRegion> crossing;
        for (const MergeRegion &region : regions)
            if (region.range.startRow < j && j <= region.range.endRow)
                crossing.append(region);
        std::sort(crossing.begin(), crossing.end(),
                  [](const MergeRegion &a, const MergeRegion &b) { return a.range.startColumn < b.range.startColumn; });
        double cursor = 0;
        for (const MergeRegion &region : crossing) {
            const double left = roundHalfAway(_layout->columns().positionAt(region.range.startColumn) - tileBounds.left());
            const double right = roundHalfAway(_layout->columns().positionAt(region.range.endColumn + 1) - tileBounds.left());
            if (left > cursor) {
                path.moveTo(cursor, y);
                path.lineTo(left, y);
            }
            cursor = right;
        }
        if (cursor < width) {
            path.moveTo(cursor, y);
            path.lineTo(width, y);
        }
    }
    painter.setPen(_gridlinePen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void TilePainter::renderCells(QPainter &painter, const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket) const
{
    const int rowCount = _layout->rowCount();
    const int columnCount = _layout->columnCount();
    const QRectF tileRect(0, 0, tileBounds.width(), tileBounds.height());
    const int firstRow = std::clamp(cellRange.startRow, 0, rowCount - 1);
    const int lastRow = std::clamp(cellRange.endRow, 0, rowCount - 1);
    const int firstColumn = std::clamp(cellRange.startColumn, 0, columnCount - 1);
    const int lastColumn = std::clamp(cellRange.endColumn, 0, columnCount - 1);
    const int spanFirst = std::max(0, firstColumn - kSpillMargin);
    const int spanLast = std::min(columnCount - 1, lastColumn + kSpillMargin);

    // A cell inside a merge maps to the anchor, where value and style are read; region stays null
    // for an unmerged cell.
    auto anchorOf = [&](CellCoordinate cell, const MergeRegion **region) {
        *region = _mergedCells ? _mergedCells->findRegion(cell) : nullptr;
        return *region ? (*region)->anchor() : cell;
    };
    auto localBounds = [&](CellCoordinate anchor) {
        return _layout->getCellBounds(anchor).translated(-tileBounds.left(), -tileBounds.top());
    };

    // Cells that lie wholly under the frozen panes, well inside their inner
    // edges, are drawn over by the panes: their grounds and texts are not
    // drawn here, except a text that could spill out of the side columns.
    // The margin keeps glyphs reaching past their box and rounding at small
    // zooms inside the panes.
    int hiddenRows = 0, hiddenColumns = 0;
    if (_coveredRows > 0 || _coveredColumns > 0) {
        // Indexed by the bucket's number, so order and length must follow the enum. The entry 0.1
        // gives a margin of 4 / 0.1 = 40 content pixels, while entries from 0.5 up give 8.
        const double minimumZoom[] = {0.1, 0.25, 0.4, 0.5, 1.0, 2.0, 3.0};
        const double margin = std::max(8.0, 4.0 / minimumZoom[int(bucket)]);
        const int rows = std::min(_coveredRows, rowCount);
        const int columns = std::min(_coveredColumns, columnCount);
        const double bottom = _layout->getRowTop(rows) - margin;
        const double right = _layout->getColumnLeft(columns) - margin;
        // Counts the rows that end at or above the reduced edge. Three covered rows of 20 pixels
        // with a margin of 8 put that edge at 52, so the rows ending at 20 and 40 count and the
        // third does not.
        while (hiddenRows < rows && _layout->getRowTop(hiddenRows + 1) <= bottom)
            ++hiddenRows;
        while (hiddenColumns < columns && _layout->getColumnLeft(hiddenColumns + 1) <= right)
            ++hiddenColumns;
    }
    const auto hidden = [&](const CellRange &area) { return area.endRow < hiddenRows || area.endColumn < hiddenColumns; };

    // Backgrounds, of the tile's own columns only.
    QSet<quint64> filled;
    // Backgrounds are finished before the first text is drawn; otherwise a cell's fill would cover
    // text spilling in from its neighbour.
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const MergeRegion *region = nullptr;
            const CellCoordinate anchor = anchorOf(CellCoordinate(row, column), &region);
            // A merge is met once per covered cell but needs only one fill, so its anchor is
            // remembered.
            if (region) {
                if (filled.contains(anchor.key()))
                    continue;
                filled.insert(anchor.key());
            }
            QRectF r = localBounds(anchor);
            if (r.left() >= tileRect.width() || r.right() <= 0 || r.top() >= tileRect.height() || r.bottom() <= 0)
                continue;
            if (region)
                r = r.intersected(tileRect);
            if (hidden(region ? region->range : CellRange::single(anchor)))
                continue;
            const CellStyle *style = _data->styleAt(anchor);
            if (style && style->backgroundColor)
                painter.fillRect(r, QColor::fromRgba(*style->backgroundColor));
        }
    }

    if (!zoomBucketDrawsText(bucket))
        return;
    QSet<quint64> visited;
    // Text spills only over empty, unmerged cells: of the neighbours beside
    // the tile only the nearest one holding something (a value or a merge)
    // can reach into it, and it hides whatever lies beyond it.
    const auto occupied = [&](int row, int column) {
        const CellCoordinate cell(row, column);
        return (_mergedCells && _mergedCells->findRegion(cell)) || _data->hasValue(cell);
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        int from = firstColumn;
        // Stops at the nearest occupied column. With firstColumn 5 and only column 2 filled, from
        // becomes 2, and the empty columns 3 and 4 are passed over in the loop below. With nothing
        // found within the margin, from stays at the tile's own first column.
        for (int column = firstColumn - 1; column >= spanFirst; --column)
            if (occupied(row, column)) {
                from = column;
                break;
            }
        int to = lastColumn;
        for (int column = lastColumn + 1; column <= spanLast; ++column)
            if (occupied(row, column)) {
                to = column;
                break;
            }
        for (int column = from; column <= to; ++column) {
            const MergeRegion *region = nullptr;
            const CellCoordinate anchor = anchorOf(CellCoordinate(row, column), &region);
            const bool outside = column < firstColumn || column > lastColumn;
            const CellValue *value = _data->valueAt(anchor);
            if (outside && !value && !region)
                continue;
            if (region) {
                // The set lasts for all rows of the tile, so a merge over several rows has its
                // text painted once, even when its anchor lies outside the tile.
                if (visited.contains(anchor.key()))
                    continue;
                visited.insert(anchor.key());
            }
            // Cells in the editing range lose only their text; the background from the first pass
            // stays.
            if (_editingRange && _editingRange->contains(anchor))
                continue;
            if (!value)
                continue;
            if (_coveredRows > 0 || _coveredColumns > 0) {
                const CellRange area = region ? region->range : CellRange::single(anchor);
                // Wrapped text is tested against the full covered counts, without the margin used
                // for hiddenRows and hiddenColumns.
                if (area.endRow < _coveredRows || area.endColumn < _coveredColumns)
                    if (const CellStyle *style = _data->styleAt(anchor); style && style->wrapText.value_or(false))
                        continue;
                // A text spills along its row only: in the frozen rows it
                // stays under them, in the side columns only one that cannot
                // reach the cell beside its last column does.
                if (area.endRow < hiddenRows
                    || (area.endColumn < hiddenColumns && !_content.maySpill(CellCoordinate(anchor.row, area.endColumn), *value, true)))
                    continue;
            }
            // A neighbour outside the tile shows here only by spilling towards it.
            if (outside && !region && !_content.maySpill(anchor, *value, column < firstColumn))
                continue;
            const QRectF r = localBounds(anchor);
            if (region) {
                // The clip set by paintTile is one pixel wider than the tile; the text of a merge
                // is cut to the tile proper.
                painter.save();
                painter.setClipRect(tileRect, Qt::IntersectClip);
            }
            _content.paint(painter, r, anchor, *value, _data->getStyle(anchor), _data->getFormat(anchor), tileRect);
            if (region)
                painter.restore();
        }
    }
}

void TilePainter::renderBorders(QPainter &painter, const QRectF &tileBounds, const CellRange &cellRange, ZoomBucket bucket) const
{
    const int rowCount = _layout->rowCount();
    const int columnCount = _layout->columnCount();
    QPen pen;
    pen.setCapStyle(Qt::FlatCap);
    // A pen that is not cosmetic scales with the painter, so borders thicken with the zoom, unlike
    // the gridlines.
    pen.setCosmetic(false);
    // The callback gives cell bounds relative to the tile, shifted as in renderCells, so borders
    // line up with the fills.
    CellBorderRenderer::renderBorders(
        painter, pen, *_data, std::clamp(cellRange.startRow, 0, rowCount - 1), std::clamp(cellRange.endRow, 0, rowCount - 1),
        std::clamp(cellRange.startColumn, 0, columnCount - 1), std::clamp(cellRange.endColumn, 0, columnCount - 1), rowCount - 1,
        columnCount - 1, _mergedCells, zoomBucketBorderScale(bucket),
        [&](CellCoordinate cell) { return _layout->getCellBounds(cell).translated(-tileBounds.left(), -tileBounds.top()); });
}

} // namespace worksheet
