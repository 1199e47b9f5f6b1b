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
    // Runs what is queued, then joins the worker (waits for it). Work
    // submitted after this started is refused (its future carries an
    // AppError). A task must never hold the last owner of its executor.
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
            promise->setException(stoppedError());
            promise->finish();
        });
        return future;
    }

    // Blocks until everything submitted before this call has run (tests,
    // and the close of a pair).
    void drain();

    // True on the executor's own thread.
    bool isWorkerThread() const;

    // Refuses further work; what is queued still runs. Does not wait.
    void stop();

    // Lets go of an executor without waiting on the calling thread: what it
    // has queued runs, then its worker ends and the executor is freed on the
    // background pool (a UI thread must not wait for a pair's close).
    static void release(std::shared_ptr<SerialExecutor> executor);

private:
    static std::exception_ptr stoppedError();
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
