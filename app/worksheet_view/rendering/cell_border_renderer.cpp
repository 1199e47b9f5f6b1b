/*
 * Paints the borders of a rectangle of cells by choosing, for each side a cell defines, between
 * that side and the touching side of its neighbour. renderBorders repeats the walk for three
 * passes, so thicker and double lines land on top of thinner ones. The side lambda reads
 * neighbours, BorderResolver picks the winner, and the draw lambda sets the shared pen and hands
 * the edge to BorderPainter with the perpendicular sides at its ends. Merged regions are treated
 * as one large cell whose borders come from the anchor.
 */
#include "worksheet_view/rendering/cell_border_renderer.h"

#include "worksheet/core/models/border_resolver.h"
#include "worksheet_view/rendering/border_painter.h"

#include <QSet>
#include <cmath>

namespace worksheet {

namespace {

bool absent(const BorderStyle &side) { return side.lineStyle == BorderLineStyle::none || side.width == 0; }

// Stands for a missing side. The code below relies on a default-constructed BorderStyle counting
// as absent.
const BorderStyle &noSide()
{
    static const BorderStyle none;
    return none;
}

// Sides are read as stored, without resolving merges.
std::optional<CellBorders> bordersAt(const SparseWorksheetData &data, CellCoordinate cell)
{
    const CellStyle *style = nullptr;
    std::optional<CellStyle> stored = data.getStyle(cell);
    if (stored)
        style = &*stored;
    // A cell without a style and a style without borders give the same empty result, so callers
    // have one case to check.
    if (!style || !style->borders)
        return std::nullopt;
    return style->borders;
}

BorderStyle sideOf(const std::optional<CellBorders> &borders, int which)
{
    if (!borders)
        return noSide();
    const BorderStyle &side = which == 0 ? borders->top : which == 1 ? borders->right : which == 2 ? borders->bottom : borders->left;
    // A side with a line kind but zero width is replaced by the plain missing side, so its
    // leftover kind cannot influence the resolver or a junction.
    return absent(side) ? noSide() : side;
}

enum Side { top = 0, right = 1, bottom = 2, left = 3 };

// Halves move away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

} // namespace

int CellBorderRenderer::passOf(const BorderStyle &side)
{
    if (side.lineStyle == BorderLineStyle::double_)
        return 2;
    // The unscaled width decides the pass, so the drawing order stays the same whatever widthScale
    // is.
    return side.width > 1 ? 1 : 0;
}

void CellBorderRenderer::renderBorders(QPainter &painter, QPen &pen, const SparseWorksheetData &data, int firstRow, int lastRow,
                                       int firstColumn, int lastColumn, int lastRowIndex, int lastColumnIndex,
                                       const MergedCellRegistry *mergedCells, double widthScale, const CellRect &cellRect)
{
    auto side = [&](int row, int column, Side which) -> BorderStyle {
        // The limits are those of the sheet, not of the painted rectangle, so an edge at the rim
        // of the painted area still sees the neighbour just beyond it.
        if (row < 0 || column < 0 || row > lastRowIndex || column > lastColumnIndex)
            return noSide();
        return sideOf(bordersAt(data, CellCoordinate(row, column)), which);
    };
    auto draw = [&](const BorderStyle &winner, int pass, QPointF from, QPointF to, const BorderStyle &sa, const BorderStyle &sb,
                    const BorderStyle &ea, const BorderStyle &eb, int direction) {
        // The winner decides the pass, not the cell's own side: a thin side that loses to a double
        // neighbour is drawn in the last pass.
        if (absent(winner) || passOf(winner) != pass)
            return;
        pen.setColor(QColor::fromRgba(winner.color));
        const double s = winner.width * widthScale;
        pen.setWidthF(s);
        BorderPainter::drawBorderEdge(painter, from, to, pen, winner.lineStyle, s, sa, sb, ea, eb, direction);
    };

    for (int pass = 0; pass < 3; ++pass) {
        // The set starts empty in each pass. Kept across passes, it would make a merged region
        // skip its thick and double edges after the first one.
        QSet<quint64> visitedAnchors;
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                CellCoordinate anchor(row, column);
                // These locals widen to the whole region below. The local top hides the enumerator
                // of that name, which is why sides are written as Side::top from here on.
                int top = row, bottomRow = row, leftColumn = column, rightColumn = column;
                if (mergedCells) {
                    if (const MergeRegion *region = mergedCells->findRegion(anchor)) {
                        // The region is found through whichever of its cells comes first in the
                        // walk, so it is drawn even when its anchor lies outside the painted
                        // rectangle.
                        anchor = region->anchor();
                        if (visitedAnchors.contains(anchor.key()))
                            continue;
                        visitedAnchors.insert(anchor.key());
                        top = region->range.startRow;
                        bottomRow = region->range.endRow;
                        leftColumn = region->range.startColumn;
                        rightColumn = region->range.endColumn;
                    }
                }
                const std::optional<CellBorders> borders = bordersAt(data, anchor);
                if (!borders)
                    continue;
                const BorderStyle ownTop = sideOf(borders, Side::top);
                const BorderStyle ownRight = sideOf(borders, Side::right);
                const BorderStyle ownBottom = sideOf(borders, Side::bottom);
                const BorderStyle ownLeft = sideOf(borders, Side::left);
                if (absent(ownTop) && absent(ownRight) && absent(ownBottom) && absent(ownLeft))
                    continue;
                // The rectangle is asked for by anchor, so for a merged region the callback has to
                // return the area of the whole region for the edges to surround it.
                const QRectF rect = cellRect(anchor);

                // These eight sides continue the cell's edges beyond its corners. Together with
                // the cell's own sides they tell BorderPainter what crosses each end of an edge.
                const BorderStyle aboveLeft = top >= 1 ? side(top - 1, leftColumn, Side::left) : noSide();
                const BorderStyle aboveRight = top >= 1 ? side(top - 1, rightColumn, Side::right) : noSide();
                const BorderStyle belowLeft = bottomRow < lastRowIndex ? side(bottomRow + 1, leftColumn, Side::left) : noSide();
                const BorderStyle belowRight = bottomRow < lastRowIndex ? side(bottomRow + 1, rightColumn, Side::right) : noSide();
                const BorderStyle leftTop = leftColumn >= 1 ? side(top, leftColumn - 1, Side::top) : noSide();
                const BorderStyle leftBottom = leftColumn >= 1 ? side(bottomRow, leftColumn - 1, Side::bottom) : noSide();
                const BorderStyle rightTop = rightColumn < lastColumnIndex ? side(top, rightColumn + 1, Side::top) : noSide();
                const BorderStyle rightBottom = rightColumn < lastColumnIndex ? side(bottomRow, rightColumn + 1, Side::bottom) : noSide();

                if (!absent(ownTop)) {
                    // The upper side is passed first, as it is when the cell above resolves its
                    // bottom edge, so both cells reach the same winner. For a merged region, the
                    // neighbour above its left column speaks for the whole edge.
                    const BorderStyle winner = top > 0 ? BorderResolver::resolve(side(top - 1, leftColumn, Side::bottom), ownTop) : ownTop;
                    // Rounding and then adding a half puts the line on a pixel centre: a top of
                    // 20.4 gives 20.5. The cell above rounds the same boundary, so the two lines
                    // coincide.
                    const double y = roundHalfAway(rect.top()) + 0.5;
                    draw(winner, pass, QPointF(rect.left(), y), QPointF(rect.right(), y), ownLeft, aboveLeft, ownRight, aboveRight, -1);
                }
                if (!absent(ownBottom)) {
                    const bool hasNeighbour = bottomRow < lastRowIndex;
                    const BorderStyle neighbour = hasNeighbour ? side(bottomRow + 1, leftColumn, Side::top) : noSide();
                    const BorderStyle winner = hasNeighbour ? BorderResolver::resolve(ownBottom, neighbour) : ownBottom;
                    const double y = roundHalfAway(rect.bottom()) + 0.5;
                    // Without a touching side, stroke A of a double line goes below the edge,
                    // outside the cell. With one, -1 matches the direction the lower cell uses for
                    // its top edge, so both place the strokes alike.
                    draw(winner, pass, QPointF(rect.left(), y), QPointF(rect.right(), y), ownLeft, belowLeft, ownRight, belowRight,
                         absent(neighbour) ? 1 : -1);
                }
                if (!absent(ownLeft)) {
                    // The left side is passed first, matching the order in which the left
                    // neighbour resolves its right edge.
                    const BorderStyle winner = leftColumn > 0 ? BorderResolver::resolve(side(top, leftColumn - 1, Side::right), ownLeft) : ownLeft;
                    const double x = roundHalfAway(rect.left()) + 0.5;
                    draw(winner, pass, QPointF(x, rect.top()), QPointF(x, rect.bottom()), ownTop, leftTop, ownBottom, leftBottom, -1);
                }
                if (!absent(ownRight)) {
                    const bool hasNeighbour = rightColumn < lastColumnIndex;
                    const BorderStyle neighbour = hasNeighbour ? side(top, rightColumn + 1, Side::left) : noSide();
                    const BorderStyle winner = hasNeighbour ? BorderResolver::resolve(ownRight, neighbour) : ownRight;
                    const double x = roundHalfAway(rect.right()) + 0.5;
                    // Direction follows the rule of the bottom edge: A lies outside to the right
                    // unless the neighbour has a left side of its own.
                    draw(winner, pass, QPointF(x, rect.top()), QPointF(x, rect.bottom()), ownTop, rightTop, ownBottom, rightBottom,
                         absent(neighbour) ? 1 : -1);
                }
            }
        }
    }
}

} // namespace worksheet
