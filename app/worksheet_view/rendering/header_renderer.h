/*
 * Declares a painter of header parts that keeps no scroll, zoom or selection between calls; each
 * paint method receives what it needs, so one instance can draw scrolled and frozen headers alike.
 */
#pragma once

#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet_view/view/worksheet_theme.h"

#include <QPainter>
#include <QPen>
#include <optional>

namespace worksheet {

// Row numbers, column letters, the corner cell and the header borders.
class HeaderRenderer {
public:
    HeaderRenderer(const LayoutSolver *layout, double columnHeaderHeight, double rowHeaderWidth, HeaderStyle style = HeaderStyle());

    // Both sizes are unzoomed; callers multiply by the zoom, as the paint methods do.
    double rowHeaderWidth() const { return _rowHeaderWidth; }
    double columnHeaderHeight() const { return _columnHeaderHeight; }
    const LayoutSolver *layout() const { return _layout; }

    // Spans are inclusive and must lie within the layout. Only the scroll along the band's own
    // axis matters here, x for columns and y for rows.
    void paintColumnHeaders(QPainter &painter, const std::optional<CellRange> &selected, QPointF scroll, QSizeF size, SpanRange span,
                            double zoom) const;
    void paintRowHeaders(QPainter &painter, const std::optional<CellRange> &selected, QPointF scroll, QSizeF size, SpanRange span,
                         double zoom) const;
    void paintCornerCell(QPainter &painter, double zoom) const;
    void paintHeaderBorders(QPainter &painter, QPointF scroll, QSizeF size, double zoom) const;

    static QString columnIndexToLetter(int index);

private:
    void drawCenteredText(QPainter &painter, const QString &text, const QRectF &rect, Argb color, double zoom) const;

    const LayoutSolver *_layout;
    double _columnHeaderHeight;
    double _rowHeaderWidth;
    // Must stay declared before _font, which is initialised from it.
    HeaderStyle _style;
    QFont _font;
    QPen _borderPen;
};

} // namespace worksheet
