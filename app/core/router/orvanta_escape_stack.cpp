/*
 * Collects Escape presses and answers them once the current event-loop turn is over. A press sets
 * a flag and starts a zero timer; runQueued then takes exactly one way out: the newest handler,
 * the given navigator pop, the root fallback, or the root router's maybePop.
 */
#include "core/router/orvanta_escape_stack.h"

#include "core/router/orvanta_router.h"

#include <QCoreApplication>
#include <QTimer>

OrvantaEscapeStack &OrvantaEscapeStack::instance()
{
    static OrvantaEscapeStack stack;
    return stack;
}

bool OrvantaEscapeStack::contains(Key owner) const
{
    for (const Entry &e : _handlers)
        if (e.owner == owner)
            return true;
    return false;
}

void OrvantaEscapeStack::registerDismisser(Key owner, std::function<void()> handler)
{
    // Removing first keeps one entry per owner, which is why unregistering may stop at the first
    // match.
    unregisterDismisser(owner);
    _handlers.append({owner, std::move(handler)});
}

void OrvantaEscapeStack::unregisterDismisser(Key owner)
{
    for (qsizetype i = 0; i < _handlers.size(); ++i) {
        if (_handlers[i].owner == owner) {
            _handlers.removeAt(i);
            return;
        }
    }
}

void OrvantaEscapeStack::queuePop(std::function<void()> navigatorPop)
{
    // A second press in the same turn is dropped together with its own navigatorPop.
    if (_queued)
        return;
    _queued = true;
    _pendingNavigatorPop = std::move(navigatorPop);
    if (_focusClearer)
        _focusClearer();
    QTimer::singleShot(0, QCoreApplication::instance(), [this]() { runQueued(); });
}

void OrvantaEscapeStack::runQueued()
{
    if (!_queued)
        return;
    // Cleared before anything runs, so a handler can queue a new Escape.
    _queued = false;
    std::function<void()> navigatorPop = std::move(_pendingNavigatorPop);
    _pendingNavigatorPop = nullptr;
    // With a handler registered, the navigator pop is discarded, not kept for later.
    if (!_handlers.isEmpty()) {
        // The handler stays registered; the window it closes unregisters it.
        std::function<void()> top = _handlers.last().handler;
        if (top)
            top();
        return;
    }
    if (navigatorPop) {
        navigatorPop();
        return;
    }
    if (_rootFallback) {
        _rootFallback();
        return;
    }
    if (OrvantaRouter *root = appRootNavigatorKey())
        root->maybePop();
}

void OrvantaEscapeStack::reset()
{
    // The focus clearer and root fallback stay installed; a timer still pending finds nothing
    // queued.
    _handlers.clear();
    _queued = false;
    _pendingNavigatorPop = nullptr;
}

void registerOrvantaEscapeOverlayDismisser(OrvantaEscapeStack::Key owner, std::function<void()> handler)
{
    OrvantaEscapeStack::instance().registerDismisser(owner, std::move(handler));
}

void unregisterOrvantaEscapeOverlayDismisser(OrvantaEscapeStack::Key owner)
{
    OrvantaEscapeStack::instance().unregisterDismisser(owner);
}

void queueOrvantaEscapePop(std::function<void()> navigatorPop)
{
    OrvantaEscapeStack::instance().queuePop(std::move(navigatorPop));
}

// Returned by reference so that callers can set it; it turns null once the router is destroyed.
QPointer<OrvantaRouter> &appRootNavigatorKey()
{
    static QPointer<OrvantaRouter> key;
    return key;
}
