/*
 * Turns key presses seen on the whole application into two actions: Escape goes to the Escape
 * stack, and arrow keys move the focus from a button to a neighbour. install hooks one filter
 * object onto the application and gives the Escape stack its ways to clear the focus and to pop
 * the root. Each press is then checked for its receiver, mapped to an intent and either consumed
 * (true) or left to the widget (false). The filter itself keeps no state between presses.
 */
#include "core/router/presentation/orvanta_navigation_shortcuts_filter.h"

#include "core/router/orvanta_escape_stack.h"
#include "core/router/orvanta_navigation_shortcuts.h"
#include "core/router/orvanta_router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>

#include <limits>

OrvantaNavigationShortcutsFilter::OrvantaNavigationShortcutsFilter(QObject *parent) : QObject(parent) {}

// Needs a living QApplication, which also owns the filter through the parent link. Each call would
// add another filter, so one call at start-up is enough.
OrvantaNavigationShortcutsFilter *OrvantaNavigationShortcutsFilter::install()
{
    auto *filter = new OrvantaNavigationShortcutsFilter(qApp);
    qApp->installEventFilter(filter);
    OrvantaEscapeStack::instance().setFocusClearer([]() {
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
    });
    OrvantaEscapeStack::instance().setRootFallback([]() {
        // An open dialog is the top of the root navigator: Escape closes it.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialog->reject();
            return;
        }
        // maybePop rather than pop, so the top page's guard can still refuse.
        if (OrvantaRouter *root = appRootNavigatorKey())
            root->maybePop();
    });
    return filter;
}

// The property may sit on the focused widget or on an ancestor, so a composite control marks
// itself once for all its children. A null focus answers false.
bool OrvantaNavigationShortcutsFilter::handlesEscapeItself(const QWidget *focus)
{
    for (const QWidget *w = focus; w; w = w->parentWidget())
        if (w->property("orvantaHandlesEscape").toBool())
            return true;
    return false;
}

QWidget *OrvantaNavigationShortcutsFilter::neighbourInDirection(QWidget *from, int key)
{
    if (!from || !from->window())
        return nullptr;
    // Both rectangles are mapped into window coordinates, since widgets under different parents
    // can't be compared by their own positions.
    const QRect origin(from->mapTo(from->window(), QPoint(0, 0)), from->size());
    const QPoint c = origin.center();
    QWidget *best = nullptr;
    qint64 bestScore = std::numeric_limits<qint64>::max();
    for (QWidget *w : from->window()->findChildren<QWidget *>()) {
        if (w == from || !w->isVisibleTo(from->window()) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        const QRect r(w->mapTo(from->window(), QPoint(0, 0)), w->size());
        const QPoint d = r.center() - c;
        bool inDirection = false;
        qint64 along = 0;
        qint64 across = 0;
        switch (key) {
        case Qt::Key_Left: inDirection = d.x() < 0; along = -d.x(); across = std::abs(d.y()); break;
        case Qt::Key_Right: inDirection = d.x() > 0; along = d.x(); across = std::abs(d.y()); break;
        case Qt::Key_Up: inDirection = d.y() < 0; along = -d.y(); across = std::abs(d.x()); break;
        case Qt::Key_Down: inDirection = d.y() > 0; along = d.y(); across = std::abs(d.x()); break;
        default: return nullptr;
        }
        // Drops candidates too far off the axis: with 10 px along the direction, up to 28 px of
        // sideways offset is accepted.
        if (!inDirection || across > along * 2 + 8)
            continue;
        // Squared distance with the sideways part weighted four times, so alignment beats
        // closeness: offsets (100, 20) score 11600 and win over (90, 40) with 14500. On equal
        // scores the first one found stays.
        const qint64 score = along * along + 4 * across * across;
        if (score < bestScore) {
            bestScore = score;
            best = w;
        }
    }
    return best;
}

bool OrvantaNavigationShortcutsFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The same press reaches the filter once per receiver on its way up;
    // act only for the widget it was sent to first.
    QWidget *focus = QApplication::focusWidget();
    QWidget *target = qobject_cast<QWidget *>(watched);
    if (!target || (focus && target != focus) || (!focus && !target->isWindow()))
        return QObject::eventFilter(watched, event);
    const auto intent = orvantaNavigationIntentFor(key->key(), key->modifiers());
    if (!intent)
        return QObject::eventFilter(watched, event);
    if (*intent == OrvantaNavigationIntent::escapePop) {
        // Returning false leaves the press to the pop-up or to the control that handles Escape;
        // only otherwise is the pop queued and the press consumed.
        if (QApplication::activePopupWidget() || handlesEscapeItself(focus))
            return false;
        queueOrvantaEscapePop();
        return true;
    }
    if (isDirectionalFocusIntent(*intent)) {
        // Only between buttons and boxes: lists, tables and text fields keep
        // their arrow keys.
        if (!qobject_cast<QAbstractButton *>(focus))
            return false;
        // The starting widget must be a button, but the neighbour may be any enabled, visible
        // widget that accepts Tab focus.
        if (QWidget *next = neighbourInDirection(focus, key->key())) {
            next->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    }
    return false;
}
