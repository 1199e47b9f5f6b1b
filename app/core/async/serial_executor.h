#pragma once

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <type_traits>
#include <utility>

// One worker thread that runs submitted work in the order it was submitted.
// Each open year pair has one: every desktop store of the pair runs its
// calls here, so edits, rechecks and reads reach the databases in the order
// the user asked for them, and no SQL runs on the UI thread.
//
// Continue on the UI thread with orvanta::async::whenDone (ui_async.h).
class SerialExecutor {
public:
    SerialExecutor();
    // Runs what is queued, then joins the worker. Work submitted after this
    // started is refused (its future carries an AppError).
    ~SerialExecutor();

    SerialExecutor(const SerialExecutor &) = delete;
    SerialExecutor &operator=(const SerialExecutor &) = delete;

    // Queues fn; its result or exception travels in the future.
    template <typename Fn>
    auto submit(Fn &&fn) -> QFuture<std::invoke_result_t<std::decay_t<Fn>>>
    {
        using R = std::invoke_result_t<std::decay_t<Fn>>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        enqueue([promise, fn = std::forward<Fn>(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn();
                } else {
                    promise->addResult(fn());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        }, [promise]() {
            promise->setException(std::make_exception_ptr(stoppedError()));
            promise->finish();
        });
        return future;
    }

    // Blocks until everything submitted before this call has run (tests,
    // and the close of a pair).
    void drain();

    // True on the executor's own thread.
    bool isWorkerThread() const;

private:
    static std::runtime_error stoppedError();
    void enqueue(std::function<void()> task, std::function<void()> refuse);
    void run();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _queue;
    bool _stopping = false;
    bool _busy = false;
    std::thread _worker;
};
