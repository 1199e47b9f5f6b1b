/*
 * Turns a list of declared entries into a row of tool buttons with drop-down menus inside a strip.
 * setContent() keeps a copy of the entries and builds a whole new row each time, then retires the
 * old one, so buttons, menus and entry pointers from before a call must not be kept. Clicks run
 * copies of the entries' actions, while trigger() goes through the stored entries by id. Hovering
 * is handled by an event filter that is set on buttons with a list.
 */
#include "shared/presentation/menu/orvanta_menu_bar_row.h"

#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/menu/orvanta_menu_strip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Calls itself for nested children, so lists may be of any depth. The order of the tests decides:
// a view entry with a builder is taken as a view even if it has children, and an entry with
// children becomes a submenu whose own action is not connected.
void fillMenu(QMenu *menu, const QList<OrvantaMenuEntry> &entries)
{
    for (const OrvantaMenuEntry &e : entries) {
        if (e.kind == OrvantaMenuEntry::Kind::divider) {
            menu->addSeparator();
            continue;
        }
        if (e.kind == OrvantaMenuEntry::Kind::view && e.view) {
            auto *wa = new QWidgetAction(menu);
            // The builder runs once for each fill, and the widget action takes ownership of the
            // view it returns.
            wa->setDefaultWidget(e.view());
            wa->setObjectName(e.id);
            menu->addAction(wa);
            continue;
        }
        if (!e.children.isEmpty()) {
            QMenu *sub = menu->addMenu(e.icon, e.title);
            sub->menuAction()->setObjectName(e.id);
            sub->setEnabled(e.enabled);
            fillMenu(sub, e.children);
            continue;
        }
        QAction *a = menu->addAction(e.icon, e.title);
        a->setObjectName(e.id);
        a->setEnabled(e.enabled);
        a->setCheckable(e.checkable);
        a->setChecked(e.checked);
        a->setToolTip(e.tooltip);
        // The lambda holds its own copy of the action, so it does not depend on the entry list,
        // which setContent() may replace while the action runs.
        auto action = e.action;
        const bool enabled = e.enabled;
        QObject::connect(a, &QAction::triggered, menu, [action, enabled]() {
            if (enabled && action)
                action();
        });
    }
    menu->setToolTipsVisible(true);
}

} // namespace

OrvantaMenuBarRow::OrvantaMenuBarRow(QWidget *parent) : QWidget(parent), _strip(new OrvantaMenuStrip(this)), _bar(nullptr)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_strip);
    setFixedHeight(OrvantaMenuStrip::kHeight);
}

void OrvantaMenuBarRow::setContent(const QList<QWidget *> &leading, const QList<OrvantaMenuEntry> &menus,
                                   const QList<QWidget *> &trailing, const std::optional<OrvantaStripBorder> &border)
{
    _menus = menus;
    _strip->setBorder(border);
    // The new row is complete before the old one is touched. Adding a view to its layout reparents
    // the view at once, so leading or trailing views passed again leave the old row before that
    // row is deleted.
    QWidget *row = new QWidget();
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (QWidget *w : leading)
        h->addWidget(w);
    _bar = new QWidget(row);
    _bar->setStyleSheet(OrvantaMenuStrip::itemStyleSheet());
    auto *bar = new QHBoxLayout(_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    for (const OrvantaMenuEntry &e : _menus) {
        // Dividers separate items only inside drop-down lists; at the top level they are skipped.
        if (e.kind == OrvantaMenuEntry::Kind::divider)
            continue;
        auto *b = new QToolButton(_bar);
        b->setObjectName(e.id);
        b->setText(e.title);
        b->setIcon(e.icon);
        b->setIconSize(QSize(18, 18));
        b->setToolButtonStyle(e.icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        b->setEnabled(e.enabled);
        b->setToolTip(e.tooltip);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        b->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
        if (!e.children.isEmpty()) {
            auto *menu = new QMenu(b);
            menu->setObjectName(e.id + QStringLiteral("_menu"));
            fillMenu(menu, e.children);
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
            b->installEventFilter(this); // hover opens the list
        } else {
            auto action = e.action;
            const bool enabled = e.enabled;
            connect(b, &QToolButton::clicked, this, [action, enabled]() {
                if (enabled && action)
                    action();
            });
        }
        bar->addWidget(b);
    }
    bar->addStretch(1);
    h->addWidget(_bar, 1);
    for (QWidget *w : trailing)
        h->addWidget(w);
    // Replace the previous content of the strip. The old row leaves the
    // layout and the screen at once: its deletion waits for the event loop,
    // and under a modal dialog opened right after (a nested loop) it would
    // otherwise stay beside the new row, both squeezed to half the width.
    for (QObject *old : _strip->children()) {
        // The strip's layout is also among its children, and the cast passes over it. Deferred
        // deletion also lets a button whose click led to this call finish its signal before it is
        // destroyed.
        if (auto *ow = qobject_cast<QWidget *>(old)) {
            ow->hide();
            _strip->layout()->removeWidget(ow);
            ow->deleteLater();
        }
    }
    _strip->setChild(row);
}

QToolButton *OrvantaMenuBarRow::buttonFor(const QString &id) const
{
    // Only direct children of the bar are searched, so ids inside the drop-down lists are not
    // found here. Before the first setContent() there is no bar and the result is null.
    return _bar ? _bar->findChild<QToolButton *>(id, Qt::FindDirectChildrenOnly) : nullptr;
}

QMenu *OrvantaMenuBarRow::menuFor(const QString &id) const
{
    QToolButton *b = buttonFor(id);
    return b ? b->menu() : nullptr;
}

// Searches depth first and treats an entry under a disabled parent as absent: with "file" disabled
// and "save" enabled inside it, find("save") gives null. The entry's own flag is left to the
// caller. The pointer leads into _menus and is valid only until the next setContent().
const OrvantaMenuEntry *OrvantaMenuBarRow::find(const QString &id) const
{
    std::function<const OrvantaMenuEntry *(const QList<OrvantaMenuEntry> &, bool)> walk =
        [&](const QList<OrvantaMenuEntry> &list, bool enabled) -> const OrvantaMenuEntry * {
        for (const OrvantaMenuEntry &e : list) {
            if (e.id == id)
                return enabled ? &e : nullptr;
            if (const OrvantaMenuEntry *f = walk(e.children, enabled && e.enabled))
                return f;
        }
        return nullptr;
    };
    return walk(_menus, true);
}

bool OrvantaMenuBarRow::trigger(const QString &id)
{
    const OrvantaMenuEntry *e = find(id);
    if (!e || !e->enabled || !e->action)
        return false;
    // The action may set new content, which replaces the entry.
    const std::function<void()> action = e->action;
    // This calls the entry's function directly, not the QAction, so a check mark in the list does
    // not toggle by itself.
    action();
    return true;
}

bool OrvantaMenuBarRow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        // The visibility test keeps a second Enter from reopening a list that is already open. The
        // event is passed on afterwards, so the button still gets its hover state.
        if (auto *b = qobject_cast<QToolButton *>(watched); b && b->isEnabled() && b->menu() && !b->menu()->isVisible())
            b->showMenu();
    }
    return QWidget::eventFilter(watched, event);
}
