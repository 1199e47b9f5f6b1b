/*
 * Draws a text as a link and runs a stored callback on a left click.
 */
#include "client/presentation/home_link.h"
#include "core/theme/presentation/app_theme.h"

#include <QMouseEvent>

HomeLink::HomeLink(const QString &text, std::function<void()> onTap, QWidget *parent)
    : QLabel(text, parent), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("homeLink"));
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setTextColor(this, palette().color(QPalette::Link));
}

void HomeLink::tap()
{
    if (_onTap)
        _onTap();
}

void HomeLink::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the label before the release cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    // Still uses the link, so the callback must not delete it at once.
    QLabel::mouseReleaseEvent(event);
}
