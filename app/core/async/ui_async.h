#pragma once

#include "core/utils/app_error.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Work off the UI thread and its continuation back on it. The UI never runs
// SQL or HTTP itself: it submits a closure, and the continuation runs on the
// thread of a context object, only while that object still exists (the
// "still shown" rule of the view components).
namespace orvanta::async {

// The pool of background work for the UI (separate from Qt's global pool so
// that long jobs of other libraries do not starve it).
QThreadPool *workerPool();

// Runs fn on the worker pool; exceptions travel inside the future.
template <typename Fn>
auto submit(Fn &&fn) -> QFuture<std::invoke_result_t<std::decay_t<Fn>>>
{
    return QtConcurrent::run(workerPool(), std::forward<Fn>(fn));
}

// Text of the exception a failed future carries.
QString errorText(const std::exception_ptr &error);

// Calls onValue(result) or onError(message) on context's thread once the
// future ends, and nothing at all when context has been destroyed by then.
template <typename T, typename OnValue, typename OnError>
void whenDone(const QFuture<T> &future, QObject *context, OnValue onValue, OnError onError)
{
    QPointer<QObject> guard(context);
    auto *watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, guard, onValue, onError]() mutable {
        watcher->deleteLater();
        if (!guard)
            return;
        QFuture<T> f = watcher->future();
        try {
            if constexpr (std::is_void_v<T>) {
                f.waitForFinished(); // rethrows a stored exception
                onValue();
            } else {
                T value = f.result(); // rethrows a stored exception
                onValue(std::move(value));
            }
        } catch (...) {
            onError(errorText(std::current_exception()));
        }
    });
    // The watcher must not outlive a context destroyed before the future ends.
    QObject::connect(context, &QObject::destroyed, watcher, [watcher]() { watcher->deleteLater(); });
    watcher->setFuture(future);
}

// As whenDone; when context is gone by then, a value the work produced goes
// to orphaned instead (on the thread that called this), so that what the
// work opened can still be released. A failure without a context is dropped.
template <typename T, typename OnValue, typename OnError, typename OnOrphaned>
void whenDone(const QFuture<T> &future, QObject *context, OnValue onValue, OnError onError, OnOrphaned orphaned)
{
    static_assert(!std::is_void_v<T>, "only a value can be orphaned");
    QPointer<QObject> guard(context);
    auto *watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, guard, onValue, onError, orphaned]() mutable {
                         watcher->deleteLater();
                         QFuture<T> f = watcher->future();
                         std::optional<T> value;
                         QString error;
                         try {
                             value.emplace(f.result()); // rethrows a stored exception
                         } catch (...) {
                             error = errorText(std::current_exception());
                         }
                         if (!guard) {
                             if (value)
                                 orphaned(std::move(*value));
                             return;
                         }
                         if (value)
                             onValue(std::move(*value));
                         else
                             onError(error);
                     });
    watcher->setFuture(future);
}

// submit + whenDone in one call.
template <typename Fn, typename OnValue, typename OnError>
void runThen(QObject *context, Fn &&work, OnValue onValue, OnError onError)
{
    whenDone(submit(std::forward<Fn>(work)), context, std::move(onValue), std::move(onError));
}

// Runs fn on context's thread after the current event-loop turn, only while
// context exists ("after the first frame").
void afterFrame(QObject *context, std::function<void()> fn);

} // namespace orvanta::async
