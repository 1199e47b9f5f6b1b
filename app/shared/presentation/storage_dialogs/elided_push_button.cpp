#include "shared/presentation/storage_dialogs/elided_push_button.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

ElidedPushButton::ElidedPushButton(const QString &fullText, QWidget *parent) : QPushButton(parent), _fullText(fullText)
{
    setText(fullText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedPushButton::sizeHint() const
{
    // Wide enough for the whole text when there is room; the layout may
    // give less, and the text is then cut.
    return QPushButton::sizeHint();
}

QSize ElidedPushButton::minimumSizeHint() const
{
    QSize size = QPushButton::minimumSizeHint();
    size.setWidth(0);
    return size;
}

void ElidedPushButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    updateElidedText();
}

void ElidedPushButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateElidedText();
}

bool ElidedPushButton::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::Polish)
        updateElidedText();
    return handled;
}

void ElidedPushButton::updateElidedText()
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = _fullText;
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The style draws the label inside the contents with a small inset.
    const int available = std::max(0, contents.width() - 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) / 2);
    const QString shown = fontMetrics().elidedText(_fullText, Qt::ElideRight, available);
    if (shown != text())
        setText(shown);
}
