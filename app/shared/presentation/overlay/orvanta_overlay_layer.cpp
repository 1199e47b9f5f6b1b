/*
 * Places floating panels in the central widget of a main window, or in the window itself, and
 * shows or hides them there.
 */
#include "shared/presentation/overlay/orvanta_overlay_layer.h"

#include <QMainWindow>

QWidget *OrvantaOverlayLayer::hostFor(QWidget *view)
{
    if (!view)
        return nullptr;
    QWidget *window = view->window();
    if (auto *main = qobject_cast<QMainWindow *>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}

void OrvantaOverlayLayer::add(QWidget *panel, QWidget *view)
{
    QWidget *host = hostFor(view);
    if (!panel || !host)
        return;
    // Reparenting hides a widget, so show() has to follow.
    if (panel->parentWidget() != host)
        panel->setParent(host);
    panel->show();
    panel->raise();
}

void OrvantaOverlayLayer::remove(QWidget *panel)
{
    if (!panel)
        return;
    // The panel stays a child of its host, so adding it there again needs no reparenting.
    panel->hide();
}
