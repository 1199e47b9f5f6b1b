/*
 * Keeps the whole text in _full and gives QLabel only what fits the present width. New text, a
 * resize and a font or style change all lead to refit(), which cuts _full afresh, so a widened
 * label gets its words back. Text must come in through setFullText(): a plain setText() leaves
 * _full as it was.
 */
#include "shared/presentation/widgets/orvanta_elided_label.h"

#include <QEvent>

OrvantaElidedLabel::OrvantaElidedLabel(QWidget *parent) : OrvantaElidedLabel(QString(), parent) {}

OrvantaElidedLabel::OrvantaElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void OrvantaElidedLabel::setFullText(const QString &text)
{
    if (text == _full && !this->text().isNull())
        return;
    _full = text;
    updateGeometry();
    refit();
}

QSize OrvantaElidedLabel::minimumSizeHint() const
{
    const QSize full = QLabel::minimumSizeHint();
    return QSize(std::min(full.width(), fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2 * margin() + 4),
                 full.height());
}

QSize OrvantaElidedLabel::sizeHint() const
{
    // Measured from _full, not from the shown text: a hint taken from the cut text would keep the
    // label narrow.
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(_full) + m.left() + m.right() + 2 * margin() + 2,
                 QLabel::sizeHint().height());
}

void OrvantaElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void OrvantaElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        refit();
}

void OrvantaElidedLabel::refit()
{
    // A contents width of 80 with a margin of 3 leaves 74.
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, room));
    _elided = shown != _full;
    if (text() != shown)
        QLabel::setText(shown);
    setToolTip(_elided ? _full : QString());
}
