#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <functional>

// The one way a test waits: it runs the event loop until what it waits for
// has happened, and returns at once when it already has. The limit only
// ends a wait that would otherwise hang a broken build; a passing test
// never reaches it.

// Until the condition holds (a state the code under test reaches through
// its signals and queued work); false after the limit.
inline bool waitFor(const std::function<bool()> &condition, int limitMs = 15000)
{
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Runs trigger, then waits until sender has emitted signal — also when
// trigger emitted it before the wait began. onSignal sees its arguments.
template <typename Sender, typename Signal, typename OnSignal>
bool waitForSignal(const Sender *sender, Signal signal, const std::function<void()> &trigger, OnSignal onSignal,
                   int limitMs = 15000)
{
    bool came = false;
    QObject context;
    QObject::connect(sender, signal, &context, [&](auto &&...args) {
        onSignal(args...);
        came = true;
    });
    if (trigger)
        trigger();
    return waitFor([&] { return came; }, limitMs);
}

template <typename Sender, typename Signal>
bool waitForSignal(const Sender *sender, Signal signal, const std::function<void()> &trigger = {},
                   int limitMs = 15000)
{
    return waitForSignal(sender, signal, trigger, [](auto &&...) {}, limitMs);
}

// Deletes what deleteLater scheduled (closed dialogs), so look-ups see only live ones.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
