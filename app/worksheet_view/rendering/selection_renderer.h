#pragma once

#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet_view/view/worksheet_theme.h"

#include <QPainter>
#include <QPen>
#include <optional>

namespace worksheet {

// The selection rectangle, the focus frame, the fill handle, the round
// touch handles and the fill and move previews, in screen space. Offsets
// are unzoomed content pixels.
class SelectionRenderer {
public:
    SelectionRenderer(const LayoutSolver *layout, SelectionStyle style = SelectionStyle());

    const SelectionStyle &style() const { return _style; }
    // The open in-cell editor's rectangle in content pixels: the focus frame
    // follows it over a white background.
    const std::optional<QRectF> &editingBounds() const { return _editingBounds; }
    void setEditingBounds(const std::optional<QRectF> &bounds) { _editingBounds = bounds; }

    void paintSelection(QPainter &painter, const CellRange &range, QPointF scroll, double zoom,
                        const std::optional<CellCoordinate> &focusCell) const;
    void paintFocusCell(QPainter &painter, QPointF scroll, CellCoordinate focusCell, double zoom) const;
    void paintFillHandle(QPainter &painter, const CellRange &range, QPointF scroll, double zoom) const;
    void paintSelectionHandles(QPainter &painter, const CellRange &range, QPointF scroll, double zoom) const;
    void paintFillPreview(QPainter &painter, const CellRange &range, QPointF scroll, double zoom) const;
    void paintMovePreview(QPainter &painter, const CellRange &range, QPointF scroll, double zoom) const;

    static QRectF snapRect(double left, double top, double right, double bottom);
    static void drawDashedRect(QPainter &painter, const QRectF &rect, const QPen &pen);

private:
    QRectF screenRect(const QRectF &content, QPointF scroll, double zoom) const;

    const LayoutSolver *_layout;
    SelectionStyle _style;
    std::optional<QRectF> _editingBounds;
    QPen _borderPen;
    QPen _focusBorderPen;
    QPen _fillPreviewBorderPen;
    QPen _movePreviewBorderPen;
};

} // namespace worksheet
