/*
 * Keeps a tree of stacked widgets in step with the router's entries. Every change signal runs one
 * pass that first drops the widgets of vanished pages and entries, then builds what is new, and
 * last selects the top of each stack. Page and entry ids are the link between both sides, so a
 * widget survives as long as its id stays on the stack. The maps hold guarded pointers, which read
 * as null once a widget is destroyed elsewhere.
 */
#include "core/router/presentation/orvanta_router_host.h"

#include "core/router/orvanta_router.h"

#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace {

QWidget *notFoundPage(const RouteMatch &match)
{
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(QStringLiteral("Страница не найдена: ") + match.location.toString(), page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

} // namespace

OrvantaRouterHost::OrvantaRouterHost(OrvantaRouter *router, QWidget *parent) : QStackedWidget(parent), _router(router)
{
    // The signal reports later changes only; the direct call shows the pages that are already on
    // the stack.
    connect(router, &OrvantaRouter::changed, this, &OrvantaRouterHost::sync);
    sync();
}

QWidget *OrvantaRouterHost::pageWidget(quint64 pageId) const
{
    return _pages.value(pageId);
}

QWidget *OrvantaRouterHost::topPageWidget() const
{
    if (!_router || !_router->topPage())
        return nullptr;
    return pageWidget(_router->topPage()->id);
}

// Finds the page by id and runs its route's builder. A missing route, a missing builder or a null
// result all end in the not-found page, so null comes back only for an id that is on no stack.
QWidget *OrvantaRouterHost::buildPage(quint64 pageId, QWidget *parent)
{
    for (const RouterEntry &e : _router->entries())
        for (const RouterPage &p : e.pages)
            if (p.id == pageId) {
                QWidget *w = nullptr;
                if (p.match.route && p.match.route->builder) {
                    // The parent is set on a copy; the match stored in the router stays as it was.
                    RouteMatch match = p.match;
                    match.pageParent = parent;
                    w = match.route->builder(match);
                }
                if (!w)
                    w = notFoundPage(p.match);
                w->setProperty("orvantaPageId", QVariant::fromValue(pageId));
                return w;
            }
    return nullptr;
}

void OrvantaRouterHost::sync()
{
    if (!_router)
        return;
    QSet<quint64> livePages;
    QSet<quint64> liveEntries;
    for (const RouterEntry &e : _router->entries()) {
        liveEntries.insert(e.id);
        for (const RouterPage &p : e.pages)
            livePages.insert(p.id);
    }
    // Pages first, so a screen never outlives its route.
    for (auto it = _pages.begin(); it != _pages.end();) {
        if (!livePages.contains(it.key())) {
            // Deletion waits for the event loop, because the change may come from code still
            // running inside this page. Hiding takes the page off the screen until then.
            if (it.value())
                it.value()->deleteLater();
            if (it.value())
                it.value()->hide();
            it = _pages.erase(it);
        } else {
            ++it;
        }
    }
    // A root page is also its entry's widget, so it can get deleteLater twice, which Qt allows.
    for (auto it = _entryWidgets.begin(); it != _entryWidgets.end();) {
        if (!liveEntries.contains(it.key())) {
            if (it.value()) {
                removeWidget(it.value());
                it.value()->deleteLater();
            }
            _shellStacks.remove(it.key());
            it = _entryWidgets.erase(it);
        } else {
            ++it;
        }
    }

    for (const RouterEntry &e : _router->entries()) {
        if (e.shellKey.isEmpty()) {
            // Relies on an entry having at least one page, as does the last() call for shells
            // below.
            const RouterPage &p = e.pages.first();
            if (!_pages.value(p.id)) {
                QWidget *w = buildPage(p.id, this);
                _pages.insert(p.id, w);
                _entryWidgets.insert(e.id, w);
                addWidget(w);
            }
            continue;
        }
        QStackedWidget *stack = _shellStacks.value(e.id);
        if (!stack) {
            // Without a shell builder the bare stack serves as the entry's widget. Otherwise the
            // builder's wrapper goes into the host, while pages are still added to the inner
            // stack.
            stack = new QStackedWidget();
            QWidget *outer = stack;
            if (const ShellRouteDefinition *shell = _router->shell(e.shellKey); shell && shell->builder)
                outer = shell->builder(stack);
            _shellStacks.insert(e.id, stack);
            _entryWidgets.insert(e.id, outer);
            addWidget(outer);
        }
        for (const RouterPage &p : e.pages) {
            if (!_pages.value(p.id)) {
                QWidget *w = buildPage(p.id, stack);
                _pages.insert(p.id, w);
                stack->addWidget(w);
            }
        }
        if (QWidget *top = _pages.value(e.pages.last().id))
            stack->setCurrentWidget(top);
    }
    // Selected last, when the pages are in place: for entries A and a shell with pages B and C,
    // the host shows the shell and the shell shows C.
    if (!_router->entries().isEmpty())
        if (QWidget *top = _entryWidgets.value(_router->entries().last().id))
            setCurrentWidget(top);
}
