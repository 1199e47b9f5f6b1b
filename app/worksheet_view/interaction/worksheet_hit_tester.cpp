/*
 * Decides what a pointer position in the grid touches by testing regions in a fixed order of
 * priority. hitTest settles the header bands first, then finds the cell under the pointer, and
 * after that compares the pointer with the selection's handles and border. The two conversions
 * link view pixels to unzoomed worksheet units; scroll is in screen pixels and is therefore
 * divided by the zoom. Frozen rows and columns form a leading area to which screenToWorksheet adds
 * no scroll.
 */
#include "worksheet_view/interaction/worksheet_hit_tester.h"

#include <QLineF>
#include <cmath>

namespace worksheet {

QString WorksheetHitTestResult::toString() const
{
    // The names are indexed by the numeric value of type, so their order must match HitTestType; a
    // new enumerator needs its entry at the same place.
    static const char *names[] = {"none", "cell", "rowHeader", "columnHeader", "rowResizeHandle", "columnResizeHandle", "fillHandle",
                                  "selectionBorder", "selectionHandle", "cornerCell"};
    const QString name = QString::fromLatin1(names[int(type)]);
    if (type == HitTestType::none || type == HitTestType::cornerCell)
        return QStringLiteral("WorksheetHitTestResult.") + name;
    if (coordinate)
        return QStringLiteral("WorksheetHitTestResult.%1(%2)").arg(name, coordinate->toString());
    // Results built by ofIndex print their index, as in WorksheetHitTestResult.rowHeader(3); a
    // missing index prints as -1.
    return QStringLiteral("WorksheetHitTestResult.%1(%2)").arg(name).arg(index.value_or(-1));
}

double WorksheetHitTester::frozenWidth() const
{
    // The frozen count is capped at the column count, so a configuration larger than the sheet
    // freezes just the columns that exist. The result is unzoomed.
    return _freezeConfig.frozenColumns > 0 ? _layout->getColumnLeft(std::min(_freezeConfig.frozenColumns, _layout->columnCount())) : 0;
}

double WorksheetHitTester::frozenHeight() const
{
    return _freezeConfig.frozenRows > 0 ? _layout->getRowTop(std::min(_freezeConfig.frozenRows, _layout->rowCount())) : 0;
}

QPointF WorksheetHitTester::screenToWorksheet(QPointF position, QPointF scroll, double z) const
{
    const double x = position.x() - _rowHeaderWidth * z;
    const double y = position.y() - _columnHeaderHeight * z;
    // The frozen limit is compared in screen pixels. With zoom 2, a header 50 wide, scroll 40 and
    // position 300, x is 200 and the result is 100 + 20 = 120. If 120 units are frozen, 200 lies
    // below 240 and the result is the unscrolled 100.
    const double wx = x >= frozenWidth() * z ? x / z + scroll.x() / z : x / z;
    const double wy = y >= frozenHeight() * z ? y / z + scroll.y() / z : y / z;
    return QPointF(wx, wy);
}

QPointF WorksheetHitTester::worksheetToScreen(QPointF scroll, QPointF worksheet, double z) const
{
    // With zoom 2, scroll 40 and a header 50 wide, worksheet x 120 becomes (120 - 20) * 2 + 100 =
    // 300.
    return QPointF((worksheet.x() - scroll.x() / z) * z + _rowHeaderWidth * z, (worksheet.y() - scroll.y() / z) * z + _columnHeaderHeight * z);
}

QRectF WorksheetHitTester::rangeScreenRect(const CellRange &range, QPointF scroll, double z) const
{
    const QPointF topLeft = worksheetToScreen(scroll, QPointF(_layout->getColumnLeft(range.startColumn), _layout->getRowTop(range.startRow)), z);
    const QPointF bottomRight = worksheetToScreen(scroll, QPointF(_layout->getColumnEnd(range.endColumn), _layout->getRowEnd(range.endRow)), z);
    return QRectF(topLeft, bottomRight);
}

WorksheetHitTestResult WorksheetHitTester::hitTest(QPointF position, QPointF scroll, double z, const std::optional<CellRange> &selectionRange,
                                                   double selectionHandleSize, double resizeHandleTolerance,
                                                   double selectionBorderTolerance) const
{
    if (position.x() < 0 || position.y() < 0)
        return WorksheetHitTestResult::none();
    const double H = _rowHeaderWidth * z;
    const double V = _columnHeaderHeight * z;
    const bool inRowBand = position.x() < H;
    const bool inColumnBand = position.y() < V;
    // The corner lies in both bands, so it must be settled before them or it would count as a row
    // header.
    if (inRowBand && inColumnBand)
        return WorksheetHitTestResult{HitTestType::cornerCell, std::nullopt, std::nullopt};
    const QPointF w = screenToWorksheet(position, scroll, z);
    if (inRowBand) {
        const int row = _layout->getRowAt(w.y());
        if (row < 0)
            return WorksheetHitTestResult::none();
        // The distance is turned into screen pixels, which keeps the grab zone equally wide at
        // every zoom. For a row ending at 40 and a pointer at 38.5, zoom 2 gives 3 pixels, within
        // the default tolerance of 4.
        if ((_layout->getRowEnd(row) - w.y()) * z <= resizeHandleTolerance)
            return WorksheetHitTestResult::ofIndex(HitTestType::rowResizeHandle, row);
        return WorksheetHitTestResult::ofIndex(HitTestType::rowHeader, row);
    }
    if (inColumnBand) {
        const int column = _layout->getColumnAt(w.x());
        if (column < 0)
            return WorksheetHitTestResult::none();
        if ((_layout->getColumnEnd(column) - w.x()) * z <= resizeHandleTolerance)
            return WorksheetHitTestResult::ofIndex(HitTestType::columnResizeHandle, column);
        return WorksheetHitTestResult::ofIndex(HitTestType::columnHeader, column);
    }
    const int row = _layout->getRowAt(w.y());
    const int column = _layout->getColumnAt(w.x());
    // A negative row or column ends the test here, before the selection is looked at.
    if (row < 0 || column < 0)
        return WorksheetHitTestResult::none();
    const CellCoordinate cell(row, column);
    if (selectionRange) {
        const QRectF s = rangeScreenRect(*selectionRange, scroll, z);
        // The handles are round zones about two opposite corners and report the range's own corner
        // cell. They come before the fill handle, which shares the bottom right corner; a size of
        // 0 turns them off.
        if (selectionHandleSize > 0) {
            if (QLineF(position, s.topLeft()).length() <= selectionHandleSize)
                return WorksheetHitTestResult::ofCell(HitTestType::selectionHandle, selectionRange->topLeft());
            if (QLineF(position, s.bottomRight()).length() <= selectionHandleSize)
                return WorksheetHitTestResult::ofCell(HitTestType::selectionHandle, selectionRange->bottomRight());
        }
        // The fill handle is a square reaching 10 screen pixels to each side of the corner,
        // whatever the zoom. It reports the cell under the pointer, not the corner of the range.
        if (std::abs(position.x() - s.right()) <= 10 && std::abs(position.y() - s.bottom()) <= 10)
            return WorksheetHitTestResult::ofCell(HitTestType::fillHandle, cell);
        const double t = selectionBorderTolerance;
        const QRectF outer = s.adjusted(-t, -t, t, t);
        const QRectF inner = s.adjusted(t, t, -t, -t);
        auto inside = [](const QRectF &r, QPointF p) { return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom(); };
        // The border is the ring between outer and inner. A selection 6 pixels wide with tolerance
        // 4 gives an inner width of -2, so there is no interior and the whole outer rectangle
        // counts as border.
        const bool inInner = inner.width() > 0 && inner.height() > 0 && inside(inner, position);
        // Points within the tolerance of the header bands are left to the cell, even where the
        // ring reaches them.
        if (inside(outer, position) && !inInner && position.x() >= H + t && position.y() >= V + t)
            return WorksheetHitTestResult::ofCell(HitTestType::selectionBorder, cell);
    }
    return WorksheetHitTestResult::ofCell(HitTestType::cell, cell);
}

} // namespace worksheet
