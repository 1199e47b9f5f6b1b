/*
 * Breaks a text into at most _maxLines lines and elides the last one when more text follows.
 * linesFor does the breaking for painting, for shownLines and for the bare height, so all three
 * agree at a given width. Changing the text or the bare mode requests both a new layout and a
 * repaint.
 */
#include "shared/presentation/widgets/elided_lines_label.h"

#include <QPainter>
#include <algorithm>
#include <QTextLayout>

namespace {
constexpr int kPadding = 6;
}

ElidedLinesLabel::ElidedLinesLabel(int maxLines, QWidget *parent) : QFrame(parent), _maxLines(maxLines)
{
    setFrameShape(QFrame::Box);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLinesLabel::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    setToolTip(text);
    updateGeometry();
    update();
}

// The size policy must carry the height-for-width flag as well, since layouts consult it; it is
// copied, changed and set back because sizePolicy() returns a value.
void ElidedLinesLabel::setBare(bool bare)
{
    if (bare == _bare)
        return;
    _bare = bare;
    setFrameShape(bare ? QFrame::NoFrame : QFrame::Box);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(bare);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

int ElidedLinesLabel::padding() const
{
    return _bare ? 0 : kPadding;
}

// Adds padding and frame above and below. With a line spacing of 16 and a frame of 1, two framed
// lines take 32 + 2 * (6 + 1) = 46; bare, they take 32.
int ElidedLinesLabel::linesHeight(int lines) const
{
    return fontMetrics().lineSpacing() * lines + 2 * (padding() + frameWidth());
}

QStringList ElidedLinesLabel::linesFor(int textWidth) const
{
    if (textWidth <= 0 || _text.isEmpty())
        return {};
    QTextLayout layout(_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    // Lays out up to one line more than may be shown; that extra line only tells that the text
    // overflows.
    while (lines.size() <= _maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textWidth);
        lines.append(line);
    }
    layout.endLayout();

    QStringList shown;
    for (int i = 0; i < lines.size() && i < _maxLines; ++i) {
        const QTextLine &line = lines[i];
        // Elides from the start of the last line through the rest of the text, so the ellipsis
        // falls where the width ends and not at a word break.
        if (i == _maxLines - 1 && lines.size() > _maxLines)
            shown << fontMetrics().elidedText(_text.mid(line.textStart()), Qt::ElideRight, textWidth);
        else
            shown << _text.mid(line.textStart(), line.textLength());
    }
    return shown;
}

QStringList ElidedLinesLabel::shownLines() const
{
    const int inset = padding() + frameWidth();
    return linesFor(width() - 2 * inset);
}

QSize ElidedLinesLabel::sizeHint() const
{
    return {200, _bare ? heightForWidth(width()) : linesHeight(_maxLines)};
}

QSize ElidedLinesLabel::minimumSizeHint() const
{
    return {80, _bare ? linesHeight(1) : linesHeight(_maxLines)};
}

bool ElidedLinesLabel::hasHeightForWidth() const
{
    return _bare;
}

int ElidedLinesLabel::heightForWidth(int width) const
{
    if (!_bare)
        return linesHeight(_maxLines);
    const int inset = padding() + frameWidth();
    // Empty text or a width used up by the inset yields no lines, but the label still keeps the
    // height of one.
    return linesHeight(std::max(1, int(linesFor(width - 2 * inset).size())));
}

void ElidedLinesLabel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm = fontMetrics();
    const int inset = padding();
    const QRect area = contentsRect().adjusted(inset, inset, -inset, -inset);
    // drawText takes the baseline, hence the ascent below the top edge.
    int y = area.top() + fm.ascent();
    for (const QString &piece : linesFor(area.width())) {
        painter.drawText(area.left(), y, piece);
        y += fm.lineSpacing();
    }
}
