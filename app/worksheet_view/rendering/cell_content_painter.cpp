/*
 * Paints the text of a cell, from formatting through measuring to drawing. paint builds a Content
 * with contentFor, measures it with naturalWidth and then chooses between wrapped text, text that
 * fits, hashes, spilling into neighbours and cutting at the cell. Short runs of common characters
 * in the grid font use a prepared glyph table; other texts go through static texts or text layouts
 * kept in caches per thread. Measuring and drawing take the same shortcuts, so a width matches
 * what is drawn.
 */
#include "worksheet_view/rendering/cell_content_painter.h"

#include "worksheet/core/geometry/spillover_calculator.h"
#include "worksheet_view/view/worksheet_theme.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextOption>
#include <QThread>
#include <cmath>

namespace worksheet {

namespace {

Qt::Alignment qtAlignment(CellTextAlignment alignment)
{
    switch (alignment) {
    case CellTextAlignment::center:
        return Qt::AlignHCenter;
    case CellTextAlignment::right:
        return Qt::AlignRight;
    case CellTextAlignment::left:
        break;
    }
    return Qt::AlignLeft;
}

struct StaticTextKey {
    QString text;
    QFont font;
    bool operator==(const StaticTextKey &other) const = default;
};

size_t qHash(const StaticTextKey &key, size_t seed) noexcept { return qHashMulti(seed, key.text, key.font); }

struct LayoutKey {
    QString text;
    RichText runs;
    QFont font;
    Argb color = 0;
    // Real wrap widths are never negative here, because paint replaces a negative width with 0, so
    // -1 cannot collide with one.
    double wrapWidth = -1; // -1: not wrapped
    int alignment = 0;
    bool operator==(const LayoutKey &other) const = default;
};

size_t qHash(const LayoutKey &key, size_t seed) noexcept
{
    // The runs enter the hash by their number only, so texts differing just in run styles share a
    // bucket and are told apart by operator==.
    return qHashMulti(seed, key.text, key.font, key.color, key.wrapWidth, key.alignment, key.runs.size());
}

// What every grid of a thread has laid out. The keys hold everything a
// layout depends on, so a text shaped for one grid is the text another grid
// would shape.
struct TextCaches {
    QHash<StaticTextKey, QStaticText> staticTexts;
    QHash<LayoutKey, std::shared_ptr<const QTextLayout>> layouts;
    bool watched = false;
};

// Each thread has its own caches, so they need no lock, but clearing them affects the calling
// thread alone.
thread_local TextCaches caches;

void clearMainThreadCaches()
{
    CellContentPainter::clearTextCaches();
    // Lets a later application object in the same process register the clean-up again.
    caches.watched = false;
}

TextCaches &textCaches()
{
    // While no application exists the flag stays false, so registration is tried again on a later
    // call. Once set, it keeps the routine from being added on each lookup.
    if (!caches.watched && QCoreApplication::instance()) {
        caches.watched = true;
        // The laid-out texts hold the application's font engines, which go
        // with the application: the main thread's caches are emptied first.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine(clearMainThreadCaches);
    }
    return caches;
}

} // namespace

// Builds the grid font and a table of glyph index and advance for the characters of typical
// numbers. If the raw font is invalid the table stays empty, which makes fastWidth refuse each
// text and sends drawing down the slower paths.
CellContentPainter::CellContentPainter(const SparseWorksheetData *data, const LayoutSolver *layout, double fontSize, bool showOverflowHashes)
    : _data(data), _layout(layout), _fontSize(fontSize), _showOverflowHashes(showOverflowHashes),
      _font(WorksheetThemeData::gridFont(QStringLiteral("Roboto"), fontSize)), _metrics(_font)
{
    _raw = QRawFont::fromFont(_font);
    if (_raw.isValid()) {
        const QString characters = QStringLiteral("0123456789.,-+%$() E#:/");
        for (QChar c : characters) {
            const QList<quint32> indexes = _raw.glyphIndexesForString(QString(c));
            // Index 0 is the glyph for missing characters. Leaving such a character out makes
            // texts that contain it take the ordinary path, where another font can supply it.
            if (indexes.size() != 1 || indexes.first() == 0)
                continue;
            const QList<QPointF> advances = _raw.advancesForGlyphIndexes(indexes);
            if (advances.size() == 1)
                _fastGlyphs.insert(c.unicode(), FastGlyph{indexes.first(), advances.first().x()});
        }
    }
}

void CellContentPainter::clearTextCaches()
{
    caches.staticTexts.clear();
    caches.layouts.clear();
}

// Adds up table advances without shaping. It fails for empty texts, for more than 40 characters
// and for a character outside the table; width is written only on success, so callers must check
// the result.
bool CellContentPainter::fastWidth(const QString &text, double *width) const
{
    if (_fastGlyphs.isEmpty() || text.isEmpty() || text.size() > 40)
        return false;
    double total = 0;
    for (QChar c : text) {
        const auto it = _fastGlyphs.constFind(c.unicode());
        if (it == _fastGlyphs.cend())
            return false;
        total += it->advance;
    }
    *width = total;
    return true;
}

void CellContentPainter::drawFast(QPainter &painter, const QString &text, QPointF baselineStart) const
{
    // Short texts only (see fastWidth): the glyphs stay on the stack.
    quint32 indexes[40];
    QPointF positions[40];
    const int count = int(std::min<qsizetype>(text.size(), 40));
    double x = 0;
    for (int i = 0; i < count; ++i) {
        // The lookup expects characters that fastWidth has accepted, so call it first with the
        // same text.
        const FastGlyph &glyph = _fastGlyphs[text[i].unicode()];
        indexes[i] = glyph.index;
        positions[i] = QPointF(x, 0);
        x += glyph.advance;
    }
    QGlyphRun run;
    run.setRawFont(_raw);
    // The run refers to the stack arrays instead of copying them, so it has to be drawn before
    // this method returns.
    run.setRawData(indexes, positions, count);
    painter.drawGlyphRun(baselineStart, run);
}

// Returns a reference into the cache of this thread. A later call may clear or regrow the table,
// so use the reference at once and do not keep it.
const QStaticText &CellContentPainter::staticText(const QString &text) const
{
    QHash<StaticTextKey, QStaticText> &texts = textCaches().staticTexts;
    StaticTextKey key{text, _font};
    auto it = texts.find(key);
    if (it != texts.end())
        return *it;
    // The whole cache is dropped when it grows past the limit, which bounds memory without
    // tracking which texts are still in use.
    if (texts.size() > 20000)
        texts.clear();
    QStaticText prepared(text);
    prepared.setTextFormat(Qt::PlainText);
    prepared.setPerformanceHint(QStaticText::AggressiveCaching);
    // Preparing with the identity transform and the grid font does the layout now, so size() and
    // drawing can both use it.
    prepared.prepare(QTransform(), _font);
    return *texts.insert(std::move(key), prepared);
}

// Looks at one neighbour only, the next column on the given side. Numbers, booleans, dates and
// durations are refused while overflow hashes are on, and a neighbour that is off the sheet, holds
// a value or is merged also refuses.
bool CellContentPainter::maySpill(CellCoordinate cell, const CellValue &value, bool towardsRight) const
{
    const CellValueType type = value.type();
    const bool hashable = type == CellValueType::number || type == CellValueType::boolean || type == CellValueType::date
                          || type == CellValueType::duration;
    if (_showOverflowHashes && hashable)
        return false;
    const CellCoordinate neighbour(cell.row, cell.column + (towardsRight ? 1 : -1));
    if (neighbour.column < 0 || neighbour.column >= _layout->columnCount())
        return false;
    if (_data->hasValue(neighbour))
        return false;
    return !(_mergedCells && _mergedCells->isMerged(neighbour));
}

QFont CellContentPainter::baseFont() const { return _font; }

CellTextAlignment CellContentPainter::defaultAlignment(CellValueType type)
{
    switch (type) {
    case CellValueType::number:
    case CellValueType::boolean:
    case CellValueType::date:
    case CellValueType::duration:
        return CellTextAlignment::right;
    default:
        return CellTextAlignment::left;
    }
}

// Changes just the properties the style sets; the rest keep the values of the font passed in.
QFont CellContentPainter::applyRunStyle(QFont font, const TextRunStyle &style)
{
    if (style.fontFamily)
        font.setFamily(WorksheetThemeData::resolveFontFamily(*style.fontFamily));
    // Pixel sizes must be positive, so a size of 0.4, which rounds to 0, becomes 1.
    if (style.fontSize)
        font.setPixelSize(std::max(1, int(std::round(*style.fontSize))));
    if (style.fontWeight)
        font.setWeight(QFont::Weight(std::clamp(*style.fontWeight, 1, 1000)));
    if (style.italic)
        font.setItalic(*style.italic);
    // A decoration replaces all three flags together, so a value without any of the bits removes
    // underline, overline and strike-out inherited from the base font.
    if (style.decoration) {
        font.setUnderline(*style.decoration & TextDecorationUnderline);
        font.setOverline(*style.decoration & TextDecorationOverline);
        font.setStrikeOut(*style.decoration & TextDecorationLineThrough);
    }
    return font;
}

QTextCharFormat CellContentPainter::charFormat(const QFont &base, Argb baseColor, const std::optional<TextRunStyle> &run)
{
    QTextCharFormat format;
    format.setFont(run ? applyRunStyle(base, *run) : base);
    format.setForeground(QColor::fromRgba(run && run->color ? *run->color : baseColor));
    return format;
}

// Works out text, font, colour and runs. An empty runs list in the result means one font and one
// colour for the whole text, which is what the quick drawing paths test for.
CellContentPainter::Content CellContentPainter::contentFor(CellCoordinate cell, const CellValue &value,
                                                           const std::optional<CellFormat> &format, double availableWidth) const
{
    Content content;
    content.font = _font;
    std::optional<Argb> formatColor;
    if (format) {
        const CellFormatResult result = format->formatRich(value, availableWidth);
        content.text = result.text;
        formatColor = result.color;
    } else {
        content.text = value.displayValue();
    }
    // The format's colour comes first, then the error colour for error values, then opaque black.
    content.color = formatColor ? *formatColor : value.type() == CellValueType::error ? kErrorColor : 0xFF000000;
    const std::optional<RichText> runs = _data->getRichText(cell);
    if (!runs || runs->isEmpty())
        return content;
    // A single run without text is a style for the whole cell: the formatted value stays as the
    // text and just the font and colour change.
    if (runs->size() == 1 && (!runs->first().text || runs->first().text->isEmpty())) {
        if (const auto &style = runs->first().style) {
            content.font = applyRunStyle(content.font, *style);
            if (style->color)
                content.color = *style->color;
        }
        return content;
    }
    content.runs = *runs;
    // Runs with text of their own replace the formatted value, so the text is their concatenation.
    // This keeps the offsets that makeLayout counts in step with it.
    content.text.clear();
    for (const TextRun &run : *runs)
        content.text += run.text.value_or(QString());
    return content;
}

// Returns a finished layout shared with the cache. Clearing the cache drops only its own
// reference, so a layout a caller still holds stays valid.
std::shared_ptr<const QTextLayout> CellContentPainter::layoutFor(const Content &content, std::optional<double> wrapWidth,
                                                                 Qt::Alignment alignment) const
{
    QHash<LayoutKey, std::shared_ptr<const QTextLayout>> &layouts = textCaches().layouts;
    LayoutKey key{content.text, content.runs, content.font, content.color, wrapWidth ? *wrapWidth : -1.0, int(alignment)};
    if (const auto it = layouts.constFind(key); it != layouts.cend())
        return *it;
    if (layouts.size() >= 4096)
        layouts.clear();
    std::shared_ptr<const QTextLayout> layout = makeLayout(content, wrapWidth, alignment);
    layouts.insert(std::move(key), layout);
    return layout;
}

std::unique_ptr<QTextLayout> CellContentPainter::makeLayout(const Content &content, std::optional<double> wrapWidth,
                                                             Qt::Alignment alignment) const
{
    QString text = content.text;
    // QTextLayout breaks lines at the separator character, not at a newline. One character
    // replaces one, so run offsets stay correct.
    text.replace(u'\n', QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(text, content.font);
    // Kept layouts are drawn many times: without its cache a layout shapes
    // its lines again on every draw.
    layout->setCacheEnabled(true);
    QTextOption option(alignment);
    option.setWrapMode(wrapWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    QList<QTextLayout::FormatRange> ranges;
    if (content.runs.isEmpty()) {
        ranges.append({0, int(text.size()), charFormat(content.font, content.color, std::nullopt)});
    } else {
        // Offsets advance by run length, and empty runs get no range: lengths 2, 0 and 3 give the
        // ranges 0 to 2 and 2 to 5.
        int at = 0;
        for (const TextRun &run : content.runs) {
            const int length = int(run.text.value_or(QString()).size());
            if (length > 0)
                ranges.append({at, length, charFormat(content.font, content.color, run.style)});
            at += length;
        }
    }
    layout->setFormats(ranges);
    layout->beginLayout();
    double y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // Unwrapped lines get a very large width so that none is limited by it. Callers ask for
        // left alignment in that case, since centring would place the text far to the right.
        line.setLineWidth(wrapWidth ? std::max(0.0, *wrapWidth) : 1e6);
        line.setPosition(QPointF(0, y));
        // Lines are stacked by hand, because QTextLayout does not position them itself.
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

// Returns the unwrapped width of the content, that of the widest line for text with breaks. Plain
// text in the grid font tries the glyph table first and then the static text, which drawLine can
// reuse from the cache.
double CellContentPainter::naturalWidth(const Content &content) const
{
    if (content.runs.isEmpty() && !content.text.contains(u'\n'))
    {
        double width = 0;
        if (content.font == _font && fastWidth(content.text, &width))
            return width;
        return content.font == _font ? staticText(content.text).size().width() : QFontMetricsF(content.font).horizontalAdvance(content.text);
    }
    const auto layout = layoutFor(content, std::nullopt, Qt::AlignLeft);
    double width = 0;
    for (int i = 0; i < layout->lineCount(); ++i)
        width = std::max(width, layout->lineAt(i).naturalTextWidth());
    return width;
}

// Gives the top left point of a text block of the given size inside rect. The indent moves
// left-aligned and wrapped text only.
QPointF CellContentPainter::textOffset(const QRectF &rect, double layoutWidth, double layoutHeight, const CellStyle &style,
                                       CellValueType type, double indent) const
{
    double x;
    if (style.wrapText.value_or(false)) {
        // Wrapped layouts align their lines within their own width, so the block itself starts at
        // the left edge; applying the alignment here as well would shift it twice.
        x = rect.left() + indent + kInset;
    } else {
        switch (style.textAlignment.value_or(defaultAlignment(type))) {
        case CellTextAlignment::center:
            // With a rectangle from 100 to 180 and a text 20 wide, x is 100 + 60 / 2 = 130.
            x = rect.left() + (rect.width() - layoutWidth) / 2;
            break;
        case CellTextAlignment::right:
            x = rect.right() - kInset - layoutWidth;
            break;
        case CellTextAlignment::left:
        default:
            x = rect.left() + indent + kInset;
            break;
        }
    }
    double y;
    switch (style.verticalAlignment.value_or(CellVerticalAlignment::middle)) {
    case CellVerticalAlignment::top:
        y = rect.top() + kInset;
        break;
    case CellVerticalAlignment::bottom:
        y = rect.bottom() - kInset - layoutHeight;
        break;
    case CellVerticalAlignment::middle:
    default:
        // A block taller than the rectangle starts above its top and sticks out equally at both
        // ends, which is why paint clips such text.
        y = rect.top() + (rect.height() - layoutHeight) / 2;
        break;
    }
    return QPointF(x, y);
}

// Draws unwrapped content, placing textWidth inside boxWidth by alignment. Callers whose topLeft
// is already aligned pass left, so the shift is not applied a second time.
void CellContentPainter::drawLine(QPainter &painter, const Content &content, QPointF topLeft, double boxWidth,
                                  CellTextAlignment alignment, double textWidth) const
{
    double x = topLeft.x();
    if (alignment == CellTextAlignment::center)
        x += (boxWidth - textWidth) / 2;
    else if (alignment == CellTextAlignment::right)
        x += boxWidth - textWidth;
    if (content.runs.isEmpty() && !content.text.contains(u'\n')) {
        // Recorded pictures keep every state change: set only what differs.
        if (painter.font() != content.font)
            painter.setFont(content.font);
        const QColor color = QColor::fromRgba(content.color);
        if (painter.pen().color() != color || painter.pen().style() != Qt::SolidLine)
            painter.setPen(color);
        if (content.font == _font) {
            // A display list would keep placed glyphs as outlines; it records
            // the text itself.
            double width = 0;
            const bool picture = painter.device() && painter.device()->devType() == QInternal::Picture;
            // The same test as in naturalWidth chooses the glyph table, so text is drawn with the
            // advances it was measured with. Glyph runs and drawText take the baseline, hence the
            // added ascent, while static text takes the top left corner.
            if (!picture && fastWidth(content.text, &width))
                drawFast(painter, content.text, QPointF(x, topLeft.y() + _metrics.ascent()));
            else if (picture)
                painter.drawText(QPointF(x, topLeft.y() + _metrics.ascent()), content.text);
            else
                painter.drawStaticText(QPointF(x, topLeft.y()), staticText(content.text));
            return;
        }
        painter.drawText(QPointF(x, topLeft.y() + QFontMetricsF(content.font).ascent()), content.text);
        return;
    }
    layoutFor(content, std::nullopt, Qt::AlignLeft)->draw(&painter, QPointF(x, topLeft.y()));
}

// Decides whether a wrapped layout fits the height and, if not, how many lines stay whole and what
// the cut last line says. A single line always counts as fitting and is left to the clip. The half
// unit of slack absorbs rounding.
CellContentPainter::WrappedFit CellContentPainter::fitWrapped(const QTextLayout &layout, double width, double height)
{
    WrappedFit fit;
    const int count = layout.lineCount();
    if (count <= 1 || layout.boundingRect().height() <= height + 0.5)
        return fit;
    fit.fits = false;
    int whole = 0;
    while (whole < count) {
        const QTextLine line = layout.lineAt(whole);
        if (line.y() + line.height() > height + 0.5)
            break;
        ++whole;
    }
    // The last line that fits (the first one when none does) carries the ellipsis.
    fit.wholeLines = std::max(whole, 1) - 1;
    const QTextLine last = layout.lineAt(fit.wholeLines);
    // Takes all the text from the last line on, not just that line, so that eliding normally finds
    // too much text and adds the ellipsis.
    QString rest = layout.text().mid(last.textStart());
    rest.replace(QChar::LineSeparator, u' ');
    QFont font = layout.font();
    // Measures with the font of the run in which the line starts. paint searches the ranges in the
    // same way, so the text is drawn in the font it was cut for.
    for (const QTextLayout::FormatRange &range : layout.formats())
        if (last.textStart() >= range.start && last.textStart() < range.start + range.length)
            font = range.format.font();
    const QFontMetricsF metrics(font);
    QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
    if (!shown.endsWith(QChar(0x2026))) {
        // The rest would fit on the line but more lines follow it.
        shown = metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, width);
        // If eliding still leaves no ellipsis at the end, it is appended anyway, so cut text is
        // always marked.
        if (!shown.endsWith(QChar(0x2026)))
            shown = rest.trimmed() + QChar(0x2026);
    }
    fit.lastLine = shown;
    return fit;
}

// Draws one cell's text in rect, which must use the same scale as the layout because column
// distances are added to it when text spills. spillLimit narrows the clip of spilled text only.
void CellContentPainter::paint(QPainter &painter, const QRectF &rect, CellCoordinate cell, const CellValue &value,
                               const std::optional<CellStyle> &style, const std::optional<CellFormat> &format,
                               const std::optional<QRectF> &spillLimit) const
{
    const CellStyle effective = CellStyle::defaultStyle().merge(style);
    const double indent = effective.indent && *effective.indent > 0 ? *effective.indent : 0;
    // This is the width left after the indent and an inset on both sides; it can be negative in
    // narrow columns, which the branches below handle.
    const double available = rect.width() - (indent + kInset) - kInset;
    const Content content = contentFor(cell, value, format, available);
    // Leaving here happens before the painter is touched, so empty cells change none of its state.
    if (content.text.isEmpty())
        return;
    const CellTextAlignment alignment = effective.textAlignment.value_or(defaultAlignment(value.type()));
    const bool wrap = effective.wrapText.value_or(false);
    const double lineHeight = content.font == _font ? _metrics.height() : QFontMetricsF(content.font).height();

    // Draws content confined to the cell: wrapped text with an ellipsis on the last visible line,
    // or a single line cut to the width. It serves wrapped cells and overflowing text that has
    // nowhere to spill.
    auto drawGeneral = [&]() {
        // A width that is negative or not finite becomes 0 before it reaches the layout and its
        // cache key.
        const double width = std::isfinite(available) && available > 0 ? available : 0;
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        if (wrap) {
            const auto layout = layoutFor(content, width, qtAlignment(alignment));
            const double height = layout->boundingRect().height();
            const WrappedFit fit = fitWrapped(*layout, width, rect.height() - 2 * kInset);
            if (fit.fits) {
                layout->draw(&painter, textOffset(rect, width, height, effective, value.type(), indent));
            } else {
                // Cut text starts at the top inset whatever the vertical alignment is, so the
                // first lines remain visible.
                const QPointF at(rect.left() + indent + kInset, rect.top() + kInset);
                for (int i = 0; i < fit.wholeLines; ++i)
                    layout->lineAt(i).draw(&painter, at);
                const QTextLine last = layout->lineAt(fit.wholeLines);
                // The elided line in the font and colour of the text it cuts
                // (a title's runs carry their own).
                QFont font = content.font;
                QColor color = QColor::fromRgba(content.color);
                for (const QTextLayout::FormatRange &range : layout->formats())
                    if (last.textStart() >= range.start && last.textStart() < range.start + range.length) {
                        font = range.format.font();
                        if (range.format.hasProperty(QTextFormat::ForegroundBrush))
                            color = range.format.foreground().color();
                    }
                const QFontMetricsF metrics(font);
                const double shownWidth = metrics.horizontalAdvance(fit.lastLine);
                double x = at.x();
                if (alignment == CellTextAlignment::center)
                    x += (width - shownWidth) / 2;
                else if (alignment == CellTextAlignment::right)
                    x += width - shownWidth;
                painter.setFont(font);
                painter.setPen(color);
                // The cut line takes the place of the original one: its y and ascent inside the
                // layout give the baseline.
                painter.drawText(QPointF(x, at.y() + last.y() + last.ascent()), fit.lastLine);
            }
        } else {
            const double natural = naturalWidth(content);
            // Limiting the width to the room available keeps right-aligned text from starting left
            // of the cell once it is cut.
            const double layoutWidth = std::min(natural, width);
            const QPointF at = textOffset(rect, layoutWidth, lineHeight, effective, value.type(), indent);
            if (content.runs.isEmpty() && !content.text.contains(u'\n')) {
                const QString shown = QFontMetricsF(content.font).elidedText(content.text, Qt::ElideRight, width);
                Content elided = content;
                elided.text = shown;
                drawLine(painter, elided, at, layoutWidth, CellTextAlignment::left, layoutWidth);
            } else {
                // Text with runs or line breaks is not elided; the clip set above cuts it off.
                drawLine(painter, content, at, layoutWidth, CellTextAlignment::left, natural);
            }
        }
        painter.restore();
    };

    if (wrap) {
        drawGeneral();
        return;
    }
    const double textWidth = naturalWidth(content);
    // Text that fits, or a cell with no room at all, is settled here without asking for a spill.
    // The second case is drawn clipped, so little or nothing of it shows.
    if (textWidth <= available || available <= 0) {
        // A text that fits needs no clip (most cells); saving the painter for
        // one would be recorded into the tile's picture too.
        const bool fits = available > 0 && lineHeight <= rect.height();
        if (!fits) {
            painter.save();
            painter.setClipRect(rect, Qt::IntersectClip);
        }
        drawLine(painter, content, textOffset(rect, textWidth, lineHeight, effective, value.type(), indent), textWidth,
                 CellTextAlignment::left, textWidth);
        if (!fits)
            painter.restore();
        return;
    }
    SpilloverCalculator::Input input;
    input.row = cell.row;
    input.column = cell.column;
    input.alignment = alignment;
    input.valueType = value.type();
    input.cellWidth = rect.width();
    input.indent = indent;
    input.textWidth = textWidth;
    input.data = _data;
    input.mergedCells = _mergedCells;
    input.layout = _layout;
    // The last column is the last of the sheet, so a spill may run beyond the painted area;
    // spillLimit is what restricts it.
    input.lastColumn = _layout->columnCount() - 1;
    input.showOverflowHashes = _showOverflowHashes;
    const SpilloverExtent extent = SpilloverCalculator::compute(input);
    if (extent.showHashes) {
        // Hashes use the plain grid font, so run fonts are dropped, but they keep the colour
        // chosen for the content.
        Content hashes;
        hashes.font = _font;
        hashes.color = content.color;
        hashes.text = QFontMetricsF(_font).elidedText(QStringLiteral("######"), Qt::ElideNone, std::max(0.0, available));
        const double width = std::min(QFontMetricsF(_font).horizontalAdvance(hashes.text), std::max(0.0, available));
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        drawLine(painter, hashes, textOffset(rect, width, QFontMetricsF(_font).height(), effective, value.type(), indent), width,
                 CellTextAlignment::left, width);
        painter.restore();
        return;
    }
    // Different first and last columns mean that the text gained at least one neighbour. Equal
    // ones fall through to drawGeneral, which cuts the text inside the cell.
    if (extent.firstColumn != extent.lastColumn) {
        // The cell's own left edge is the reference: with rect starting at 50, the first column at
        // 120 and the cell's column at 200, the spill starts at 50 - 80 = -30.
        const double left = rect.left() + (_layout->getColumnLeft(extent.firstColumn) - _layout->getColumnLeft(cell.column));
        const QRectF spill(left, rect.top(), extent.totalWidth, rect.height());
        const double boxWidth = extent.totalWidth - (indent + kInset) - kInset;
        painter.save();
        painter.setClipRect(spillLimit ? spill.intersected(*spillLimit) : spill, Qt::IntersectClip);
        // The box covers the spill without its insets and indent, and drawLine then aligns the
        // text in it. Right-aligned text therefore ends one inset before the right edge of the
        // spill.
        drawLine(painter, content, textOffset(spill, boxWidth, lineHeight, effective, value.type(), indent), boxWidth, alignment,
                 textWidth);
        painter.restore();
        return;
    }
    drawGeneral();
}

} // namespace worksheet
