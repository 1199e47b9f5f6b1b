#include "core/async/serial_executor.h"



SerialExecutor::SerialExecutor() : _worker([this] { run(); }) {}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_worker.joinable())
        _worker.join();
}

std::runtime_error SerialExecutor::stoppedError()
{
    return std::runtime_error("Очередь работы с базой данных остановлена");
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
    refuse();
}

void SerialExecutor::drain()
{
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
        _busy = true;
        lock.unlock();
        task();
        lock.lock();
        _busy = false;
        if (_queue.empty())
            _idle.notify_all();
    }
}
