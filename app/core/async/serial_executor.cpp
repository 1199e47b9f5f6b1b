/*
 * Runs queued closures one at a time on a single thread. One mutex guards the queue and the
 * stopping and busy flags; _wake tells the worker of new work or a stop, and _idle tells drain
 * that nothing is queued or running. A stop closes the queue to new work, but the loop ends only
 * once the queue is empty.
 */
#include "core/async/serial_executor.h"

#include "core/async/ui_async.h"
#include "core/utils/app_error.h"

// The thread uses the other members at once, so _worker must stay the last one declared.
SerialExecutor::SerialExecutor() : _worker([this] { run(); }) {}

SerialExecutor::~SerialExecutor()
{
    stop();
    if (_worker.joinable())
        _worker.join();
}

void SerialExecutor::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
}

void SerialExecutor::release(std::shared_ptr<SerialExecutor> executor)
{
    if (!executor)
        return;
    executor->stop();
    // The pool's reference lasts until the queue ran, so that whichever
    // owner goes last finds the worker idle and joins at once.
    orvanta::async::submit([executor = std::move(executor)]() mutable {
        executor->drain();
        executor.reset();
    });
}

std::exception_ptr SerialExecutor::stoppedError()
{
    return std::make_exception_ptr(AppError::state(QStringLiteral("Очередь работы с базой данных остановлена")));
}

void SerialExecutor::enqueue(std::function<void()> task, std::function<void()> refuse)
{
    {
        std::lock_guard lock(_mutex);
        if (!_stopping) {
            _queue.push_back(std::move(task));
            _wake.notify_one();
            return;
        }
    }
    // Called with the mutex released: refusing completes a future, and a continuation may come
    // back to this executor.
    refuse();
}

void SerialExecutor::drain()
{
    // A task that waited here would never wake, since _busy stays true while it runs.
    if (isWorkerThread())
        return;
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _queue.empty() && !_busy; });
}

bool SerialExecutor::isWorkerThread() const
{
    return std::this_thread::get_id() == _worker.get_id();
}

void SerialExecutor::run()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
        if (_queue.empty()) {
            if (_stopping)
                return;
            continue;
        }
        std::function<void()> task = std::move(_queue.front());
        _queue.pop_front();
        // Covers the time when the queue is already empty but its last task still runs, so drain
        // does not return early.
        _busy = true;
        // Unlocked while the task runs, so that others, and the task itself, can submit more work.
        lock.unlock();
        task();
        lock.lock();
        _busy = false;
        if (_queue.empty())
            _idle.notify_all();
    }
}
