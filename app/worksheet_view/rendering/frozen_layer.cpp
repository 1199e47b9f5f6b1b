/*
 * Paints the frozen rows and columns of a sheet over its scrolled content, as up to three bands: a
 * corner that stays put, a row band that scrolls sideways and a column band that scrolls
 * vertically. Each band is either drawn directly or kept as an image and copied on later frames
 * while its recorded geometry and neighbouring styles still match. Drawing a band goes from white
 * ground to cells, gridlines and borders, with the separator lines laid over the finished bands.
 * The selection is painted by a separate call that repeats the same split into bands. Scroll
 * offsets here are unzoomed content pixels, subtracted before the zoom is applied.
 */
#include "worksheet_view/rendering/frozen_layer.h"

#include "worksheet_view/interaction/selection_controller.h"
#include "worksheet_view/rendering/cell_border_renderer.h"
#include "worksheet_view/rendering/tile_raster_pool.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QSet>
#include <cmath>

namespace worksheet {

namespace {

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// The tolerance absorbs the floating-point error left by multiplying sizes with zoom and device
// scale.
bool whole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

// Pooled images are painted by their takers at one pixel to a unit.
void release(QImage image)
{
    if (image.isNull())
        return;
    image.setDevicePixelRatio(1);
    TileRasterPool::give(std::move(image));
}

} // namespace

FrozenLayer::FrozenLayer(const SparseWorksheetData *data, FreezeConfig freezeConfig, bool showOverflowHashes, const LayoutSolver *layout,
                         double fontSize)
    : _data(data), _freezeConfig(freezeConfig), _layout(layout), _content(data, layout, fontSize, showOverflowHashes)
{
    // With nothing frozen the layer is switched off, and paint returns before touching any band.
    setEnabled(freezeConfig.frozenRows > 0 || freezeConfig.frozenColumns > 0);
}

// Hands the kept band images back to the pool.
FrozenLayer::~FrozenLayer() { invalidatePictures(); }

// The band walk and the text painter each hold the registry pointer, so both must be changed
// together to agree on which cells are merged.
void FrozenLayer::setMergedCells(const MergedCellRegistry *mergedCells)
{
    _mergedCells = mergedCells;
    _content.setMergedCells(mergedCells);
}

double FrozenLayer::frozenRowsHeight() const
{
    // The top of the first unfrozen row equals the height of the rows above it: with 3 frozen
    // rows, the top of row 3. The count is capped for sheets with fewer rows than are frozen. The
    // result is unzoomed.
    return _freezeConfig.frozenRows > 0 ? _layout->getRowTop(std::min(_freezeConfig.frozenRows, _layout->rowCount())) : 0;
}

double FrozenLayer::frozenColumnsWidth() const
{
    return _freezeConfig.frozenColumns > 0 ? _layout->getColumnLeft(std::min(_freezeConfig.frozenColumns, _layout->columnCount())) : 0;
}

int FrozenLayer::lastVisibleIndex(int index, int count)
{
    // Takes a looked-up line and returns one line further, so that a partly visible edge is
    // covered. A negative index counts as past the end. With 10 lines, 4 gives 5, while 9 and -1
    // both give 9.
    if (count < 1)
        return 0;
    if (index < 0)
        return count - 1;
    return std::clamp(index + 1, 0, count - 1);
}

void FrozenLayer::invalidatePictures()
{
    // The band images serve the next grid's bands and tiles, whose memory
    // is then paged in already.
    for (BandPicture &picture : _pictures) {
        release(std::move(picture.image));
        // The fresh record has a null image, which can never match in paintBand, so the next kept
        // band is painted anew.
        picture = BandPicture();
    }
}

void FrozenLayer::markPicturesStale()
{
    // The image and its key stay in place. A matching stale picture may still be shown while
    // _allowStale is set; otherwise the band is repainted, in the same buffer where possible.
    for (BandPicture &picture : _pictures)
        picture.stale = true;
}

void FrozenLayer::paint(const LayerPaintContext &context)
{
    // Both counters describe a single paint call and are reset even when the layer is disabled.
    _lastReused = 0;
    _lastStale = 0;
    if (!enabled())
        return;
    QPainter &p = *context.painter;
    const double z = context.zoom;
    const double fh = frozenRowsHeight() * z;
    const double fw = frozenColumnsWidth() * z;
    const bool rows = _freezeConfig.frozenRows > 0;
    const bool columns = _freezeConfig.frozenColumns > 0;
    if (rows && columns)
        paintBand(p, QRectF(0, 0, fw, fh), Band::corner, context.scrollOffset, z);
    // With frozen columns present this band starts at their right edge, and the column band
    // likewise starts below the frozen rows, so neither paints over the corner.
    if (rows)
        paintBand(p, QRectF(QPointF(columns ? fw : 0, 0), QPointF(context.size.width(), fh)), Band::rows, context.scrollOffset, z);
    if (columns)
        paintBand(p, QRectF(QPointF(0, rows ? fh : 0), QPointF(fw, context.size.height())), Band::columns, context.scrollOffset, z);
    // Comes last because each band fills its own ground and would cover half of the line's width.
    paintSeparators(p, context.size, fh, fw);
}

// Finds the lines the band shows, then picks one of three ways: draw straight to the painter, copy
// the kept picture, or repaint the picture and copy that.
void FrozenLayer::paintBand(QPainter &painter, const QRectF &rect, Band band, QPointF scroll, double z)
{
    const int rowCount = _layout->rowCount();
    const int columnCount = _layout->columnCount();
    const int fr = std::min(_freezeConfig.frozenRows, rowCount);
    const int fc = std::min(_freezeConfig.frozenColumns, columnCount);
    int firstRow = 0, lastRow = fr - 1, firstColumn = 0, lastColumn = fc - 1;
    // Stays zero for an axis on which the band does not scroll; the corner uses neither.
    double sx = 0, sy = 0;
    // A band starts at its first visible line, never at the first unfrozen
    // one: far down a long table the lines above the view would otherwise be
    // walked on every frame. A merged cell that begins above the view is
    // still drawn, through its anchor.
    const auto firstVisible = [](int at, int frozen, int count) {
        // A negative lookup means the position is past the last line. With 2 frozen lines of 1000,
        // 57 stays 57, 1 becomes 2 and -1 becomes 999.
        return std::clamp(std::max(frozen, at < 0 ? count - 1 : at), 0, count - 1);
    };
    if (band == Band::rows) {
        sx = scroll.x();
        // Band edges are in zoomed pixels and the scroll is not, so the edge is divided by the
        // zoom first: an edge at 400 under zoom 2 with scroll 300 looks up content position 500.
        lastColumn = lastVisibleIndex(_layout->getColumnAt(rect.right() / z + sx), columnCount);
        firstColumn = firstVisible(_layout->getColumnAt(rect.left() / z + sx), fc, columnCount);
        // Clamping to the first unfrozen column can push the start past the end; this keeps at
        // least one column in the band.
        lastColumn = std::max(lastColumn, firstColumn);
    } else if (band == Band::columns) {
        sy = scroll.y();
        lastRow = lastVisibleIndex(_layout->getRowAt(rect.bottom() / z + sy), rowCount);
        firstRow = firstVisible(_layout->getRowAt(rect.top() / z + sy), fr, rowCount);
        lastRow = std::max(lastRow, firstRow);
    }
    // Reached with an empty range when the sheet has no rows or no columns.
    if (lastRow < firstRow || lastColumn < firstColumn)
        return;

    // A kept picture only where the band covers whole device pixels of an
    // image target under a plain scale, so the copy is the painted band.
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const QTransform device = painter.deviceTransform();
    const QRectF deviceRect = device.mapRect(rect);
    // Rotation, shear, unequal scales and fractional device edges all rule out a copy. At device
    // scale 1.25 a band 100 wide covers 125 pixels and may be kept, but one 101 wide covers 126.25
    // and is drawn directly.
    const bool keep = _keepPictures && target && target->devType() == QInternal::Image && device.type() <= QTransform::TxScale
                      && device.m11() == device.m22() && device.m11() > 0 && whole(deviceRect.left()) && whole(deviceRect.top())
                      && whole(deviceRect.width()) && whole(deviceRect.height()) && deviceRect.width() >= 1 && deviceRect.height() >= 1;
    if (!keep) {
        drawBand(painter, rect, band, scroll, z, firstRow, lastRow, firstColumn, lastColumn);
        return;
    }
    // Collects what the picture depends on, to be compared with the kept one field by field. Cell
    // contents are not part of it; changes there have to arrive through markPicturesStale or
    // invalidatePictures.
    BandPicture wanted;
    wanted.rect = rect;
    wanted.scroll = band == Band::rows ? sx : band == Band::columns ? sy : 0;
    wanted.zoom = z;
    wanted.deviceScale = device.m11();
    wanted.firstRow = firstRow;
    wanted.lastRow = lastRow;
    wanted.firstColumn = firstColumn;
    wanted.lastColumn = lastColumn;
    // Line indices alone would miss a resize: widening a column inside the band leaves its first
    // and last index as they were but moves the end position. These positions run along the
    // scrolling axis; a change in the total frozen size shows in rect.
    wanted.firstPosition = band == Band::columns ? _layout->rows().positionAt(firstRow) : _layout->columns().positionAt(firstColumn);
    wanted.lastPosition = band == Band::columns ? _layout->rows().positionAt(lastRow + 1) : _layout->columns().positionAt(lastColumn + 1);
    const std::optional<size_t> neighbours = neighbourPrint(band, firstRow, lastRow, firstColumn, lastColumn);
    // No print means the band's look cannot be pinned down by its key, so it is drawn directly and
    // the kept picture is left alone.
    if (!neighbours) {
        drawBand(painter, rect, band, scroll, z, firstRow, lastRow, firstColumn, lastColumn);
        return;
    }
    wanted.neighbours = *neighbours;
    BandPicture &kept = _pictures[int(band)];
    const QImage::Format format = static_cast<const QImage *>(target)->format();
    // Doubles are compared exactly on purpose here: even a tiny scroll step must repaint, while an
    // unchanged view yields identical values.
    const bool same = !kept.image.isNull() && kept.image.format() == format && kept.rect == wanted.rect && kept.scroll == wanted.scroll
                      && kept.zoom == wanted.zoom && kept.deviceScale == wanted.deviceScale && kept.firstRow == wanted.firstRow
                      && kept.lastRow == wanted.lastRow && kept.firstColumn == wanted.firstColumn && kept.lastColumn == wanted.lastColumn
                      && kept.firstPosition == wanted.firstPosition && kept.lastPosition == wanted.lastPosition
                      && kept.neighbours == wanted.neighbours;
    const QPoint at(int(std::round(deviceRect.left())), int(std::round(deviceRect.top())));
    if (same && (!kept.stale || _allowStale)) {
        ++_lastReused;
        if (kept.stale)
            ++_lastStale;
    } else {
        const QSize pixels(int(std::round(deviceRect.width())), int(std::round(deviceRect.height())));
        // The old buffer is painted over only if no other QImage shares its pixels; on a shared
        // one, starting to paint would first make a deep copy of content that is about to be
        // covered.
        if (kept.image.size() == pixels && kept.image.format() == format && kept.image.isDetached()) {
            wanted.image = std::move(kept.image);
        } else {
            release(std::move(kept.image));
            wanted.image = TileRasterPool::take(pixels, format);
            // The pool may come back with a null image, in which case a new one is allocated.
            if (wanted.image.isNull())
                wanted.image = QImage(pixels, format);
        }
        // Drawn in device pixels; the band's own white ground covers it all.
        wanted.image.setDevicePixelRatio(1);
        QPainter bandPainter(&wanted.image);
        bandPainter.setRenderHints(painter.renderHints());
        bandPainter.setFont(painter.font());
        bandPainter.setPen(painter.pen());
        bandPainter.setBrush(painter.brush());
        bandPainter.setBackground(painter.background());
        bandPainter.setLayoutDirection(painter.layoutDirection());
        // The painter's device transform is applied first and the band's device position is
        // subtracted after it, so a band at device x 200 starts at x 0 of the image.
        bandPainter.setWorldTransform(device * QTransform::fromTranslate(-at.x(), -at.y()));
        drawBand(bandPainter, rect, band, scroll, z, firstRow, lastRow, firstColumn, lastColumn);
        // The painter has to let go of the image before the image is moved into the kept record.
        bandPainter.end();
        // Copied back under the painter's own transform (which holds the
        // widget's place in the window), one image pixel to a device pixel.
        wanted.image.setDevicePixelRatio(device.m11());
        kept = std::move(wanted);
    }
    painter.drawImage(rect.topLeft(), kept.image);
}

// Hashes the style ids of cells just outside the band, since a change of their borders alters the
// band's edge although no cell inside changed. An empty result means the band must not be kept.
std::optional<size_t> FrozenLayer::neighbourPrint(Band band, int firstRow, int lastRow, int firstColumn, int lastColumn) const
{
    const int rowCount = _layout->rowCount();
    const int columnCount = _layout->columnCount();
    size_t seed = 0;
    const auto take = [&](int row, int column) {
        // Positions off the sheet add nothing, so callers may step one line past the edge.
        if (row >= 0 && column >= 0 && row < rowCount && column < columnCount)
            seed = qHashMulti(seed, row, column, _data->styles().idAt(CellCoordinate(row, column)));
    };
    if (band == Band::columns) {
        for (int row = firstRow; row <= lastRow; ++row) {
            // A centred text of the last frozen column spreading over the
            // cells beside it is placed by how far they are empty: not kept.
            const CellCoordinate edge(row, lastColumn);
            const MergeRegion *region = _mergedCells ? _mergedCells->findRegion(edge) : nullptr;
            // A merged region's value and style are read from its anchor cell, which can lie in
            // another column or above the view.
            const CellCoordinate anchor = region ? region->anchor() : edge;
            if (const CellValue *value = _data->valueAt(anchor)) {
                const CellStyle style = CellStyle::defaultStyle().merge(_data->getStyle(anchor));
                // An alignment set on the cell wins; without one, the kind of value decides.
                if (!style.wrapText.value_or(false)
                    && style.textAlignment.value_or(CellContentPainter::defaultAlignment(value->type())) == CellTextAlignment::center)
                    return std::nullopt;
            }
            // The cells beside the band, whose left borders meet its edge.
            take(row, lastColumn + 1);
        }
    } else {
        // The cells below the band, whose top borders meet its edge.
        for (int column = firstColumn - 1; column <= lastColumn + 1; ++column)
            take(lastRow + 1, column);
    }
    return seed;
}

// Draws in the painter's zoomed coordinates, whether that painter leads to the screen or to a band
// picture. The outer save and restore also undo the state that the gridlines leave behind.
void FrozenLayer::drawBand(QPainter &painter, const QRectF &rect, Band band, QPointF scroll, double z, int firstRow, int lastRow,
                           int firstColumn, int lastColumn) const
{
    const int rowCount = _layout->rowCount();
    const int columnCount = _layout->columnCount();
    const double sx = band == Band::rows ? scroll.x() : 0;
    const double sy = band == Band::columns ? scroll.y() : 0;
    painter.save();
    // Intersecting keeps a clip the caller has already set; the new one holds text and borders
    // inside the band.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, Qt::white);
    // Maps a cell to band coordinates, scroll before zoom: a left edge at 350 with scroll 300 and
    // zoom 2 lands at 100.
    auto screenRect = [&](CellCoordinate cell) {
        const QRectF b = _layout->getCellBounds(cell);
        return QRectF((b.left() - sx) * z, (b.top() - sy) * z, b.width() * z, b.height() * z);
    };
    // Holds the anchors of merged regions already handled. Each cell of a region leads to the same
    // anchor, so without it a region of 2 by 3 cells would be painted six times.
    QSet<quint64> drawn;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            CellCoordinate cell(row, column);
            if (_mergedCells) {
                if (const MergeRegion *region = _mergedCells->findRegion(cell)) {
                    cell = region->anchor();
                    if (drawn.contains(cell.key()))
                        continue;
                    drawn.insert(cell.key());
                }
            }
            const QRectF r = screenRect(cell);
            // Drops cells that merely touch or miss the band, such as the extra line added by
            // lastVisibleIndex.
            if (band == Band::rows && !(r.right() > rect.left() && r.left() < rect.right()))
                continue;
            if (band == Band::columns && !(r.bottom() > rect.top() && r.top() < rect.bottom()))
                continue;
            paintCell(painter, cell, r, z);
        }
    }
    // Gridlines follow the cells so that background fills do not hide them, and borders follow the
    // gridlines so that they cover them.
    paintGridlines(painter, rect, firstRow, lastRow, firstColumn, lastColumn, QPointF(sx, sy), z);
    // At zooms below 0.4 no borders are drawn, while gridlines still are.
    if (z >= 0.4) {
        QPen pen;
        pen.setCapStyle(Qt::FlatCap);
        CellBorderRenderer::renderBorders(painter, pen, *_data, firstRow, lastRow, firstColumn, lastColumn, rowCount - 1, columnCount - 1,
                                          _mergedCells, 1.0, screenRect);
    }
    painter.restore();
}

// Gathers the lines into one path, broken where a merged region covers them. It changes pen, brush
// and antialiasing without saving them, which relies on the restore in drawBand.
void FrozenLayer::paintGridlines(QPainter &painter, const QRectF &rect, int firstRow, int lastRow, int firstColumn, int lastColumn,
                                 QPointF scroll, double z) const
{
    QList<MergeRegion> regions;
    if (_mergedCells && _mergedCells->regionCount() > 0)
        regions = _mergedCells->regionsInRange(CellRange(firstRow, firstColumn, lastRow, lastColumn));
    QPainterPath path;
    // Line i is the left edge of column i, so one step past the last column gives its right edge.
    for (int i = firstColumn; i <= lastColumn + 1; ++i) {
        // Rounding and then adding a half puts a one-pixel line on a pixel centre: position 100
        // with scroll 30 and zoom 1.5 gives 105.5.
        const double x = roundHalfAway((_layout->columns().positionAt(i) - scroll.x()) * z) + 0.5;
        if (x < rect.left() || x > rect.right())
            continue;
        QList<MergeRegion> crossing;
        for (const MergeRegion &region : regions)
            if (region.range.startColumn < i && i <= region.range.endColumn)
                crossing.append(region);
        // The cursor below moves in one direction, so the regions must come from top to bottom.
        std::sort(crossing.begin(), crossing.end(), [](const MergeRegion &a, const MergeRegion &b) { return a.range.startRow < b.range.startRow; });
        double cursor = rect.top();
        for (const MergeRegion &region : crossing) {
            const double top = roundHalfAway((_layout->rows().positionAt(region.range.startRow) - scroll.y()) * z);
            const double bottom = roundHalfAway((_layout->rows().positionAt(region.range.endRow + 1) - scroll.y()) * z);
            // Draws the free stretch before the region. In a band from 0 to 200 with a region from
            // 40 to 80, the pieces are 0 to 40 and 80 to 200. A region that begins above the band
            // adds no piece before it.
            if (cursor < top) {
                path.moveTo(x, cursor);
                path.lineTo(x, top);
            }
            if (cursor < bottom)
                cursor = bottom;
        }
        if (cursor < rect.bottom()) {
            path.moveTo(x, cursor);
            path.lineTo(x, rect.bottom());
        }
    }
    // The same walk for horizontal lines, with the cursor going from left to right past the
    // regions each line crosses.
    for (int j = firstRow; j <= lastRow + 1; ++j) {
        const double y = roundHalfAway((_layout->rows().positionAt(j) - scroll.y()) * z) + 0.5;
        if (y < rect.top() || y > rect.bottom())
            continue;
        QList<MergeRegion> crossing;
        for (const MergeRegion &region : regions)
            if (region.range.startRow < j && j <= region.range.endRow)
                crossing.append(region);
        std::sort(crossing.begin(), crossing.end(),
                  [](const MergeRegion &a, const MergeRegion &b) { return a.range.startColumn < b.range.startColumn; });
        double cursor = rect.left();
        for (const MergeRegion &region : crossing) {
            const double left = roundHalfAway((_layout->columns().positionAt(region.range.startColumn) - scroll.x()) * z);
            const double right = roundHalfAway((_layout->columns().positionAt(region.range.endColumn + 1) - scroll.x()) * z);
            if (cursor < left) {
                path.moveTo(cursor, y);
                path.lineTo(left, y);
            }
            if (cursor < right)
                cursor = right;
        }
        if (cursor < rect.right()) {
            path.moveTo(cursor, y);
            path.lineTo(rect.right(), y);
        }
    }
    QPen pen(QColor::fromRgba(0xFFD4D4D4), 1);
    pen.setCapStyle(Qt::FlatCap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void FrozenLayer::paintCell(QPainter &painter, CellCoordinate cell, const QRectF &rect, double z) const
{
    const std::optional<CellStyle> style = _data->getStyle(cell);
    // The fill does not depend on a value or on the zoom, so empty cells and tiny zooms still show
    // their colour.
    if (style && style->backgroundColor)
        painter.fillRect(rect, QColor::fromRgba(*style->backgroundColor));
    const CellValue *value = _data->valueAt(cell);
    // Below a zoom of 0.25 text is left out.
    if (!value || z < 0.25)
        return;
    // The cell is drawn at its unzoomed size under the zoom, which is the
    // zoomed inset, indent, font size and spill of the screen-space rules.
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(z, z);
    _content.paint(painter, QRectF(0, 0, rect.width() / z, rect.height() / z), cell, *value, style, _data->getFormat(cell), std::nullopt);
    painter.restore();
}

void FrozenLayer::paintSeparators(QPainter &painter, QSizeF size, double fh, double fw) const
{
    QPen pen(QColor::fromRgba(0xFF9E9E9E), 2);
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    if (_freezeConfig.frozenRows > 0) {
        // On a whole coordinate the 2-wide line covers one unit on each side, 59 to 61 for y = 60,
        // so antialiasing does not blur it at scale 1.
        const double y = std::round(fh);
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
    if (_freezeConfig.frozenColumns > 0) {
        const double x = std::round(fw);
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }
    painter.restore();
}

// Uses the same band rectangles as paint, each as a clip with its own offset, so a selection that
// spans frozen and scrolled cells is painted once per band and each band shows just its part.
void FrozenLayer::paintSelection(QPainter &painter, QSizeF size, QPointF scroll, double z, const SelectionRenderer &renderer,
                                 const SelectionController &selection, bool showFillHandle) const
{
    if (!selection.selectedRange())
        return;
    const bool rows = _freezeConfig.frozenRows > 0;
    const bool columns = _freezeConfig.frozenColumns > 0;
    if (!rows && !columns)
        return;
    const double fw = frozenColumnsWidth() * z;
    const double fh = frozenRowsHeight() * z;
    if (rows && columns) {
        painter.save();
        painter.setClipRect(QRectF(0, 0, fw, fh), Qt::IntersectClip);
        // The corner never scrolls, hence the zero offset; the two bands below pass the scroll of
        // their one moving axis.
        paintSelectionPart(painter, QPointF(0, 0), z, renderer, selection, showFillHandle);
        painter.restore();
    }
    if (rows) {
        painter.save();
        painter.setClipRect(QRectF(QPointF(columns ? fw : 0, 0), QPointF(size.width(), fh)), Qt::IntersectClip);
        paintSelectionPart(painter, QPointF(scroll.x(), 0), z, renderer, selection, showFillHandle);
        painter.restore();
    }
    if (columns) {
        painter.save();
        painter.setClipRect(QRectF(QPointF(0, rows ? fh : 0), QPointF(fw, size.height())), Qt::IntersectClip);
        paintSelectionPart(painter, QPointF(0, scroll.y()), z, renderer, selection, showFillHandle);
        painter.restore();
    }
}

void FrozenLayer::paintSelectionPart(QPainter &painter, QPointF offset, double z, const SelectionRenderer &renderer,
                                     const SelectionController &selection, bool showFillHandle) const
{
    const std::optional<CellRange> range = selection.selectedRange();
    if (!range)
        return;
    const std::optional<CellCoordinate> &anchor = selection.anchor();
    // A single cell with an anchor gets the focus look. Larger ranges, and a single cell without
    // an anchor, go through the range look, which accepts an empty anchor.
    if (range->cellCount() > 1 || !anchor)
        renderer.paintSelection(painter, *range, offset, z, anchor);
    else
        renderer.paintFocusCell(painter, offset, *anchor, z);
    // Comes after the selection so that the handle lies on top of it.
    if (showFillHandle)
        renderer.paintFillHandle(painter, *range, offset, z);
}

} // namespace worksheet
