#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include <functional>

// Runs the event loop until the condition holds (work finishing on another
// thread posts its continuation here); false when it still fails after the
// generous deadline, which only a hang reaches.
inline bool waitUntil(const std::function<bool()> &condition, int deadlineMs = 15000)
{
    QDeadlineTimer deadline(deadlineMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Deletes what deleteLater scheduled (closed dialogs), so look-ups see only live ones.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
