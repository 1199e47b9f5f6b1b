/*
 * Measures text through Qt by first turning a run style into a QFont, with the defaults filling in
 * a missing family or size. One-line widths come from the font metrics alone, while wrapped
 * heights lay the text out and count its lines. Both go through fontFor, so they agree on the
 * font.
 */
#include "worksheet/core/gui/qt_text_measurer.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

namespace worksheet {

QtTextMeasurer::QtTextMeasurer(QString defaultFamily, double defaultSize)
    : _defaultFamily(std::move(defaultFamily)), _defaultSize(defaultSize)
{
}

QFont QtTextMeasurer::fontFor(const TextRunStyle &style) const
{
    QFont font(style.fontFamily.value_or(_defaultFamily));
    // Qt wants a whole pixel size above zero, so 13.5 becomes 14 and 0 becomes 1.
    font.setPixelSize(qMax(1, qRound(style.fontSize.value_or(_defaultSize))));
    // Qt accepts weights from 1 to 1000.
    if (style.fontWeight)
        font.setWeight(QFont::Weight(std::clamp(*style.fontWeight, 1, 1000)));
    if (style.italic)
        font.setItalic(*style.italic);
    if (style.decoration) {
        font.setUnderline(*style.decoration & TextDecorationUnderline);
        font.setOverline(*style.decoration & TextDecorationOverline);
        font.setStrikeOut(*style.decoration & TextDecorationLineThrough);
    }
    return font;
}

double QtTextMeasurer::singleLineWidth(const QString &text, const TextRunStyle &style) const
{
    return QFontMetricsF(fontFor(style)).horizontalAdvance(text);
}

double QtTextMeasurer::wrappedHeight(const QString &text, const TextRunStyle &style, double width) const
{
    const QFont font = fontFor(style);
    const QFontMetricsF metrics(font);
    // The style's line height is a factor: a font height of 16 with 1.5 gives 24 a line.
    const double lineHeight = style.lineHeight ? metrics.height() * *style.lineHeight : metrics.height();
    QString laidOut = text;
    // QTextLayout breaks lines at the separator character, not at a plain newline.
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(0.0, width));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines) * lineHeight;
}

} // namespace worksheet
