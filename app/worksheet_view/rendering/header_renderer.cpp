/*
 * Draws header labels, backgrounds and border lines straight from the layout's row and column
 * positions. The painting methods share one mapping from content to screen: subtract the scroll,
 * multiply by the zoom, then add the zoomed size of the other header band. They set no clip around
 * a band, so the caller must confine them where bands overlap. The borders belong after the bands
 * and the corner, whose fills would cover them.
 */
#include "worksheet_view/rendering/header_renderer.h"

#include <QFontMetricsF>
#include <cmath>

namespace worksheet {

// The font is built from the _style member, since the parameter has been moved from by then; this
// relies on _style being declared before _font.
HeaderRenderer::HeaderRenderer(const LayoutSolver *layout, double columnHeaderHeight, double rowHeaderWidth, HeaderStyle style)
    : _layout(layout), _columnHeaderHeight(columnHeaderHeight), _rowHeaderWidth(rowHeaderWidth), _style(std::move(style)),
      _font(WorksheetThemeData::gridFont(_style.fontFamily, _style.fontSize, _style.fontWeight))
{
    // A cosmetic pen stays one device pixel wide whatever the painter's scale.
    _borderPen = QPen(QColor::fromRgba(_style.borderColor), 0);
    _borderPen.setCosmetic(true);
}

// Counts in base 26 without a zero digit, which is why n is one-based and reduced by 1 at each
// step. Index 27 starts with n = 28: 27 % 26 gives B, then n = 27 / 26 = 1 gives A, so the result
// is AB. Index 25 is Z and 26 is AA. The 64-bit n keeps index + 1 from overflowing, and a negative
// index yields an empty string.
QString HeaderRenderer::columnIndexToLetter(int index)
{
    QString letters;
    for (qint64 n = qint64(index) + 1; n >= 1; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + int((n - 1) % 26)));
    return letters;
}

void HeaderRenderer::drawCenteredText(QPainter &painter, const QString &text, const QRectF &rect, Argb color, double zoom) const
{
    // Drawn at the unzoomed size under the zoom, so small zooms keep the
    // glyphs' proportions.
    const QFontMetricsF metrics(_font);
    const double width = metrics.horizontalAdvance(text) * zoom;
    const double height = metrics.height() * zoom;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // The clip above is in zoomed coordinates, so it has to precede this transform. A text wider
    // than the rect gets a negative offset and is cut equally at both ends: 50 in 30 starts at
    // -10.
    painter.translate(rect.left() + (rect.width() - width) / 2, rect.top() + (rect.height() - height) / 2);
    painter.scale(zoom, zoom);
    painter.setFont(_font);
    painter.setPen(QColor::fromRgba(color));
    // drawText places the baseline at the point, so the ascent moves the top of the text to the
    // origin.
    painter.drawText(QPointF(0, metrics.ascent()), text);
    painter.restore();
}

void HeaderRenderer::paintColumnHeaders(QPainter &painter, const std::optional<CellRange> &selected, QPointF scroll, QSizeF size,
                                        SpanRange span, double zoom) const
{
    const double hw = _rowHeaderWidth * zoom;
    const double hh = _columnHeaderHeight * zoom;
    painter.fillRect(QRectF(0, 0, size.width(), hh), QColor::fromRgba(_style.backgroundColor));
    // The span is inclusive at both ends; one with last below first leaves just the background.
    for (int j = span.first; j <= span.last; ++j) {
        // With left 200, scroll 50, zoom 2 and hw 80, x is (200 - 50) * 2 + 80 = 380.
        const double x = (_layout->getColumnLeft(j) - scroll.x()) * zoom + hw;
        const QRectF rect(x, 0, _layout->getColumnWidth(j) * zoom, hh);
        const bool isSelected = selected && selected->startColumn <= j && j <= selected->endColumn;
        if (isSelected)
            painter.fillRect(rect, QColor::fromRgba(_style.selectedBackgroundColor));
        drawCenteredText(painter, columnIndexToLetter(j), rect, isSelected ? _style.selectedTextColor : _style.textColor, zoom);
    }
    painter.setPen(_borderPen);
    // A second pass, because the selected background of the next column would otherwise paint over
    // part of the line at their shared edge.
    for (int j = span.first; j <= span.last; ++j) {
        const double x = (_layout->getColumnEnd(j) - scroll.x()) * zoom + hw;
        painter.drawLine(QPointF(x, 0), QPointF(x, hh));
    }
}

void HeaderRenderer::paintRowHeaders(QPainter &painter, const std::optional<CellRange> &selected, QPointF scroll, QSizeF size,
                                     SpanRange span, double zoom) const
{
    const double hw = _rowHeaderWidth * zoom;
    const double hh = _columnHeaderHeight * zoom;
    painter.fillRect(QRectF(0, 0, hw, size.height()), QColor::fromRgba(_style.backgroundColor));
    for (int j = span.first; j <= span.last; ++j) {
        const double y = (_layout->getRowTop(j) - scroll.y()) * zoom + hh;
        const QRectF rect(0, y, hw, _layout->getRowHeight(j) * zoom);
        const bool isSelected = selected && selected->startRow <= j && j <= selected->endRow;
        if (isSelected)
            painter.fillRect(rect, QColor::fromRgba(_style.selectedBackgroundColor));
        // Row indexes are zero-based, the labels start at 1.
        drawCenteredText(painter, QString::number(j + 1), rect, isSelected ? _style.selectedTextColor : _style.textColor, zoom);
    }
    painter.setPen(_borderPen);
    for (int j = span.first; j <= span.last; ++j) {
        const double y = (_layout->getRowEnd(j) - scroll.y()) * zoom + hh;
        painter.drawLine(QPointF(0, y), QPointF(hw, y));
    }
}

void HeaderRenderer::paintCornerCell(QPainter &painter, double zoom) const
{
    painter.fillRect(QRectF(0, 0, _rowHeaderWidth * zoom, _columnHeaderHeight * zoom), QColor::fromRgba(_style.backgroundColor));
}

void HeaderRenderer::paintHeaderBorders(QPainter &painter, QPointF scroll, QSizeF size, double zoom) const
{
    const double hw = _rowHeaderWidth * zoom;
    const double hh = _columnHeaderHeight * zoom;
    painter.setPen(_borderPen);
    painter.drawLine(QPointF(0, hh), QPointF(size.width(), hh));
    painter.drawLine(QPointF(hw, 0), QPointF(hw, size.height()));
    // A negative scroll leaves a gap between the header and the first row, so a second line marks
    // where the content starts. With hh 36, scroll -10 and zoom 1.5 it lies at 36 + 15 + 0.5 =
    // 51.5, the half placing it mid-pixel.
    if (scroll.y() < 0) {
        const double y = std::round(hh - scroll.y() * zoom) + 0.5;
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
    if (scroll.x() < 0) {
        const double x = std::round(hw - scroll.x() * zoom) + 0.5;
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    }
}

} // namespace worksheet
