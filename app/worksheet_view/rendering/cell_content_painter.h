#pragma once

#include "worksheet/core/data/sparse_worksheet_data.h"
#include "worksheet/core/geometry/layout_solver.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>
#include <memory>
#include <optional>

namespace worksheet {

// Draws the text of one cell the way tiles and frozen panes both show it:
// number formats and their colours, rich-text runs, alignment by value kind,
// wrapping, spill into empty neighbours, "######" for numbers that do not
// fit and the ellipsis. Works in unzoomed content pixels; callers that draw
// zoomed scale the painter.
class CellContentPainter {
public:
    static constexpr double kInset = 4.0;
    static constexpr Argb kErrorColor = 0xFFCC0000;

    CellContentPainter(const SparseWorksheetData *data, const LayoutSolver *layout, double fontSize, bool showOverflowHashes);

    void setMergedCells(const MergedCellRegistry *mergedCells) { _mergedCells = mergedCells; }
    double fontSize() const { return _fontSize; }
    bool showOverflowHashes() const { return _showOverflowHashes; }

    // rect: the cell's (whole merged region's) rectangle; spillLimit: the
    // area a text spilling into neighbours may cover besides its own cells.
    void paint(QPainter &painter, const QRectF &rect, CellCoordinate cell, const CellValue &value, const std::optional<CellStyle> &style,
               const std::optional<CellFormat> &format, const std::optional<QRectF> &spillLimit) const;

    // Alignment a cell takes without one of its own: numbers, booleans, dates
    // and durations to the right, everything else to the left.
    static CellTextAlignment defaultAlignment(CellValueType type);
    static QTextCharFormat charFormat(const QFont &base, Argb baseColor, const std::optional<TextRunStyle> &run);
    static QFont applyRunStyle(QFont font, const TextRunStyle &style);
    // Whether a cell's text could reach beyond its own cell in that direction:
    // a filled or merged neighbour stops a spill, and numbers that show
    // "######" never spill. Lets tiles skip neighbours that cannot reach them.
    bool maySpill(CellCoordinate cell, const CellValue &value, bool towardsRight) const;

    // How a wrapped text shows in a box too low for all of its lines: the
    // lines from the start that fit whole, the last of them ending in "…"
    // (at least one line). A middle-aligned text used to show its middle
    // line only, a piece of a word such as «ых» of «штатных всего».
    struct WrappedFit {
        int wholeLines = 0;  // drawn as laid out
        QString lastLine;    // the line after them, elided; empty: everything fits
        bool fits = true;
    };
    static WrappedFit fitWrapped(const QTextLayout &layout, double width, double height);

    // Empties the laid-out texts every grid of this thread shares.
    static void clearTextCaches();

private:
    struct Content {
        QString text;
        QFont font;
        Argb color = 0xFF000000;
        RichText runs; // empty: plain text in font and colour
    };

    QFont baseFont() const;
    Content contentFor(CellCoordinate cell, const CellValue &value, const std::optional<CellFormat> &format, double availableWidth) const;
    // Laid-out rich or wrapped texts are kept by what they show, for every
    // grid of the thread: the frozen panes draw the same titles on every
    // frame, a table opened again shows the titles it showed before, and
    // shaping them is most of the cost of a frame.
    std::shared_ptr<const QTextLayout> layoutFor(const Content &content, std::optional<double> wrapWidth, Qt::Alignment alignment) const;
    std::unique_ptr<QTextLayout> makeLayout(const Content &content, std::optional<double> wrapWidth, Qt::Alignment alignment) const;
    double naturalWidth(const Content &content) const;
    QPointF textOffset(const QRectF &rect, double layoutWidth, double layoutHeight, const CellStyle &style, CellValueType type,
                       double indent) const;
    void drawLine(QPainter &painter, const Content &content, QPointF topLeft, double boxWidth, CellTextAlignment alignment,
                  double textWidth) const;

    const SparseWorksheetData *_data;
    const LayoutSolver *_layout;
    const MergedCellRegistry *_mergedCells = nullptr;
    double _fontSize;
    bool _showOverflowHashes;
    // Laid-out texts in the base font, kept like the layouts above: a cell's
    // text is shaped once, for its width and for drawing, and again only
    // when the cache is emptied.
    const QStaticText &staticText(const QString &text) const;
    // Numbers and other short texts made only of the characters below are
    // placed glyph by glyph from the font's own advances, without shaping:
    // most cells of a statistical table are numbers.
    bool fastWidth(const QString &text, double *width) const;
    void drawFast(QPainter &painter, const QString &text, QPointF baselineStart) const;
    struct FastGlyph {
        quint32 index = 0;
        double advance = 0;
    };
    QRawFont _raw;
    QHash<char16_t, FastGlyph> _fastGlyphs;

    QFont _font;
    QFontMetricsF _metrics;
};

} // namespace worksheet
