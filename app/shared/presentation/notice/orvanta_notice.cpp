/*
 * Shows a short text over the lower part of a window and hides it when a timer runs out. Each
 * window has at most one notice made by show(), found again by its object name and reused, so a
 * new text replaces the old one and restarts the time. place() computes size and position from the
 * window and its visible buttons, and an event filter on the window repeats this on resize.
 */
#include "shared/presentation/notice/orvanta_notice.h"

#include "core/theme/presentation/app_theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

OrvantaNotice::OrvantaNotice(QWidget *window) : QFrame(window), _label(new QLabel(this)), _timer(new QTimer(this))
{
    // This name is both the key that of() searches by and the selector of the style sheet below; a
    // change must reach all three places.
    setObjectName(QStringLiteral("orvantaNotice"));
    // Clicks pass through to whatever lies under the notice.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("#orvantaNotice { background: #323232; border-radius: 4px; }"
                                 "#orvantaNotice QLabel { color: #FFFFFF; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    _label->setFont(orvantaFont(OrvantaTextStyle::bodyMedium));
    _label->setWordWrap(true);
    layout->addWidget(_label);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
    hide();
}

OrvantaNotice *OrvantaNotice::of(QWidget *window)
{
    if (!window)
        return nullptr;
    // Dialogs can be children of the window, so a deeper search could return the notice of a
    // dialog instead.
    return window->findChild<OrvantaNotice *>(QStringLiteral("orvantaNotice"), Qt::FindDirectChildrenOnly);
}

void OrvantaNotice::show(QWidget *view, const QString &text, int durationMs)
{
    if (!view || !view->isVisible())
        return;
    QWidget *window = view->window();
    OrvantaNotice *notice = of(window);
    if (!notice)
        notice = new OrvantaNotice(window);
    notice->_label->setText(text);
    notice->place();
    // The static show() hides the inherited one, so the base class must be named.
    notice->QWidget::show();
    notice->raise();
    notice->_timer->start(durationMs);
}

QString OrvantaNotice::text() const
{
    return _label->text();
}

bool OrvantaNotice::isShowing() const
{
    return isVisible() && _timer->isActive();
}

void OrvantaNotice::place()
{
    QWidget *w = parentWidget();
    // A window 400 wide allows a notice of 368 and, less the two 16-pixel margins, a label of 336.
    // From 672 on the limit stays 640, and it never falls below 200.
    const int maxWidth = std::max(200, std::min(640, w->width() - 32));
    _label->setMaximumWidth(maxWidth - 32);
    // A word-wrapping label asks for a narrow box of its own accord: take the
    // width the text needs when it wraps only at the widest notice.
    const QRect needed = _label->fontMetrics().boundingRect(QRect(0, 0, maxWidth - 32, 100000), Qt::TextWordWrap,
                                                             _label->text());
    _label->setMinimumWidth(std::min(needed.width() + 2, maxWidth - 32));
    adjustSize();
    const int width = std::min(sizeHint().width(), maxWidth);
    resize(width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    // Above the window's bottom edge, and above any button it would cover
    // there (the buttons of a dialog most of all).
    QRect at((w->width() - this->width()) / 2, w->height() - height() - 24, this->width(), height());
    // Each hit moves the notice further up, so the loop ends. All buttons are checked again after
    // a move, since the new place may cover one already passed. With a window 600 high and a
    // notice 40 high, the top starts at 536; a button at y = 550 puts the bottom at 542 and the
    // top at 503.
    for (bool moved = true; moved && at.top() > 0;) {
        moved = false;
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || isAncestorOf(button))
                continue;
            const QRect r(button->mapTo(w, QPoint(0, 0)), button->size());
            if (r.intersects(at)) {
                at.moveBottom(r.top() - 8);
                moved = true;
            }
        }
    }
    move(at.left(), std::max(0, at.top()));
}

bool OrvantaNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}
