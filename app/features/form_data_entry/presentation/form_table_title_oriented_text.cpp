/*
 * Draws a table title with its stored font, indent, alignment and orientation. The static paint
 * function does the whole job on any painter and rectangle, and the widget only keeps the values
 * and calls it with its own font and inset area.
 */
#include "features/form_data_entry/presentation/form_table_title_oriented_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

QFont formTableTitleMergedTextStyle(const FormTableTitleCellStyle &style, const QFont &base)
{
    QFont font = base;
    // A blank family or a size of zero or less keeps the base font's value, whereas weight and
    // slant always come from the title. Line decorations of the base are cleared.
    if (!style.fontName.trimmed().isEmpty())
        font.setFamily(style.fontName.trimmed());
    if (style.fontSize > 0)
        font.setPointSizeF(style.fontSize);
    font.setWeight(style.fontBold ? QFont::Bold : QFont::Normal);
    font.setItalic(style.fontItalic);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setOverline(false);
    return font;
}

// Case and surrounding spaces do not matter: " c " centres, and an empty code gives left.
Qt::Alignment titleTextAlignFromDb(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("C"))
        return Qt::AlignHCenter;
    if (c == QLatin1String("R"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

FormTableTitleOrientedText::FormTableTitleOrientedText(QWidget *parent) : QWidget(parent) {}

void FormTableTitleOrientedText::setTitle(const QString &text, Qt::Alignment alignment,
                                          const FormTableTitleCellStyle &style)
{
    _text = text;
    _alignment = alignment;
    _style = style;
    update();
}

QRectF FormTableTitleOrientedText::textArea(const QRectF &rect, const FormTableTitleCellStyle &style)
{
    if (style.indent <= 0)
        return rect;
    // The inset is capped at the width, so the area never turns negative: 3 steps take 12 pixels,
    // but only 10 from a rectangle 10 wide.
    const double inset = std::min(rect.width(), double(style.indent * kIndentStepPx));
    return rect.adjusted(inset, 0, 0, 0);
}

void FormTableTitleOrientedText::paint(QPainter &painter, const QRectF &rect, const QString &text,
                                       Qt::Alignment alignment, const FormTableTitleCellStyle &style, const QFont &base)
{
    painter.save();
    // Set before any rotation, so the clip stays the upright cell rectangle. The pen is the
    // caller's to choose.
    painter.setClipRect(rect);
    const QFont font = formTableTitleMergedTextStyle(style, base);
    painter.setFont(font);
    const QRectF area = textArea(rect, style);
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    const int flags = Qt::TextWordWrap;
    if (style.orientation == 1) {
        // Three quarter turns clockwise: the text reads upwards.
        painter.translate(area.center());
        painter.rotate(-90);
        // Width and height swap because the text now runs along the cell's height. For an area 600
        // wide with 15-pixel lines, the cap is 480, and the shift of 60 centres that band.
        const QRectF turned(-area.height() / 2, -area.width() / 2, area.height(),
                            std::min(area.width(), lineHeight * kMaxLines));
        painter.drawText(turned.translated(0, (area.width() - turned.height()) / 2), flags | Qt::AlignCenter, text);
    } else {
        // The same cap applies to the height: 500 pixels with 15-pixel lines leave 480, moved down
        // by 10.
        const QRectF limited(area.left(), area.top(), area.width(), std::min(area.height(), lineHeight * kMaxLines));
        painter.drawText(limited.translated(0, (area.height() - limited.height()) / 2),
                         flags | Qt::AlignVCenter | (alignment & Qt::AlignHorizontal_Mask), text);
    }
    painter.restore();
}

void FormTableTitleOrientedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The margins come before the indent, so text with 2 indent steps starts 12 pixels from the
    // widget's left edge.
    paint(painter, QRectF(rect()).adjusted(4, 2, -4, -2), _text, _alignment, _style, font());
}
