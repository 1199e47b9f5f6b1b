#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class OrvantaRouter;

// The program's Escape handling: floating windows and open lists register a
// handler while shown; Escape runs the one registered last, and otherwise goes
// back one route. Everything runs on the UI thread.
class OrvantaEscapeStack {
public:
    // Handlers are identified by their owner (the window that registered).
    using Key = const void *;

    static OrvantaEscapeStack &instance();

    // Puts the handler on top; an owner already on the stack moves to the top.
    void registerDismisser(Key owner, std::function<void()> handler);
    void unregisterDismisser(Key owner);
    bool isEmpty() const { return _handlers.isEmpty(); }
    int size() const { return int(_handlers.size()); }
    bool contains(Key owner) const;

    // Queues one Escape: presses within the same event-loop turn act once.
    // The focus is taken away at once; after the turn the top handler runs,
    // else navigatorPop (when given) or the root fallback.
    void queuePop(std::function<void()> navigatorPop = {});
    bool isQueued() const { return _queued; }

    // Installed by the widget layer: takes the keyboard focus away, and pops
    // the root navigator (or closes the dialog over it).
    void setFocusClearer(std::function<void()> clearer) { _focusClearer = std::move(clearer); }
    void setRootFallback(std::function<void()> fallback) { _rootFallback = std::move(fallback); }

    // Runs the queued Escape now (the turn has ended).
    void runQueued();

    // For tests: drop handlers and the queue.
    void reset();

private:
    struct Entry {
        Key owner;
        std::function<void()> handler;
    };
    QList<Entry> _handlers;
    bool _queued = false;
    std::function<void()> _pendingNavigatorPop;
    std::function<void()> _focusClearer;
    std::function<void()> _rootFallback;
};

void registerOrvantaEscapeOverlayDismisser(OrvantaEscapeStack::Key owner, std::function<void()> handler);
void unregisterOrvantaEscapeOverlayDismisser(OrvantaEscapeStack::Key owner);
// With a navigator (the table fill screen's own stack) or without (root).
void queueOrvantaEscapePop(std::function<void()> navigatorPop = {});

// The single root navigator of the program (the router of the current
// session), reached by start-up views, dialogs and the Escape handling.
QPointer<OrvantaRouter> &appRootNavigatorKey();
