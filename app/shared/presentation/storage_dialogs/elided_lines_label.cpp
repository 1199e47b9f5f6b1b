#include "shared/presentation/storage_dialogs/elided_lines_label.h"

#include <QPainter>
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

int ElidedLinesLabel::linesHeight(int lines) const
{
    return fontMetrics().lineSpacing() * lines + 2 * (kPadding + frameWidth());
}

QSize ElidedLinesLabel::sizeHint() const
{
    return {200, linesHeight(_maxLines)};
}

QSize ElidedLinesLabel::minimumSizeHint() const
{
    return {80, linesHeight(_maxLines)};
}

void ElidedLinesLabel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm = fontMetrics();
    const QRect area = contentsRect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const int width = area.width();
    if (width <= 0)
        return;

    QTextLayout layout(_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    while (lines.size() <= _maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(line);
    }
    layout.endLayout();

    int y = area.top() + fm.ascent();
    for (int i = 0; i < lines.size() && i < _maxLines; ++i) {
        const QTextLine &line = lines[i];
        QString piece = _text.mid(line.textStart(), line.textLength());
        if (i == _maxLines - 1 && lines.size() > _maxLines)
            piece = fm.elidedText(_text.mid(line.textStart()), Qt::ElideRight, width);
        painter.drawText(area.left(), y, piece);
        y += fm.lineSpacing();
    }
}
