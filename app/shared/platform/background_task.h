#pragma once

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// The value of work run off the UI thread, or the exception it threw.
// Carrying the exception ourselves keeps its type: QtConcurrent would wrap
// anything that is not a QException.
template <typename T>
struct BackgroundOutcome {
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return !error; }
    // The value, or the exception rethrown.
    T &get()
    {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};

// Runs `work` on the thread pool and hands its outcome to `done` on the UI
// thread while `context` still exists. When `context` is gone first,
// `orphaned` (if given) receives the outcome instead, so that resources the
// work opened can still be released.
template <typename T>
void runInBackground(QObject *context, std::function<T()> work,
                     std::function<void(BackgroundOutcome<T>)> done,
                     std::function<void(BackgroundOutcome<T>)> orphaned = {})
{
    QPointer<QObject> guard(context);
    auto *watcher = new QFutureWatcher<BackgroundOutcome<T>>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, guard, done = std::move(done), orphaned = std::move(orphaned)] {
                         BackgroundOutcome<T> outcome = watcher->result();
                         watcher->deleteLater();
                         if (guard)
                             done(std::move(outcome));
                         else if (orphaned)
                             orphaned(std::move(outcome));
                     });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)] {
        BackgroundOutcome<T> outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    }));
}
