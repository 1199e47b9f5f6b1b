#pragma once

#include <QHash>
#include <QPointer>
#include <QStackedWidget>

#include "core/router/orvanta_router.h"
class QWidget;

// Shows the router's pages: one widget per page on the router's stacks,
// built by its route when the page arrives and deleted when it leaves (the
// screen's view model goes with it). A shell entry is one widget holding the
// shell's own stack. Only the top page is visible; the pages beneath keep
// their state.
class OrvantaRouterHost : public QStackedWidget {
    Q_OBJECT
public:
    explicit OrvantaRouterHost(OrvantaRouter *router, QWidget *parent = nullptr);

    OrvantaRouter *router() const { return _router; }
    // The widget of a page, or null when the page is not on a stack.
    QWidget *pageWidget(quint64 pageId) const;
    QWidget *topPageWidget() const;

private:
    void sync();
    QWidget *buildPage(quint64 pageId, QWidget *parent);

    QPointer<OrvantaRouter> _router;
    QHash<quint64, QPointer<QWidget>> _pages;        // page id → screen
    QHash<quint64, QPointer<QWidget>> _entryWidgets; // root entry id → widget in this stack
    QHash<quint64, QPointer<QStackedWidget>> _shellStacks; // root entry id → shell's own stack
};
