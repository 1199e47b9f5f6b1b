/*
 * Work handed to submit() runs on one worker thread in order, and its result or exception comes
 * back through the returned QFuture. Where a test needs the worker busy, the first callable waits
 * on a shared_future, so the queue's state can be checked without sleeping. The tests tell apart
 * the ways of ending: stop() refuses new work, destruction runs the queue first, and release()
 * returns without waiting.
 */
#include "core/async/serial_executor.h"

#include "core/async/ui_async.h"
#include "core/utils/app_error.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

TEST(SerialExecutorTest, RunsWorkInTheOrderItWasSubmittedOnOneThread)
{
    SerialExecutor executor;
    // The vectors need no lock: only the worker appends to them, and drain() comes before this
    // thread reads them.
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::vector<QFuture<void>> futures;
    for (int i = 0; i < 200; ++i)
        futures.push_back(executor.submit([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            EXPECT_TRUE(executor.isWorkerThread());
        }));
    executor.drain();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    for (const auto &id : threads)
        EXPECT_EQ(id, threads.front());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_FALSE(executor.isWorkerThread());
    for (auto &f : futures)
        EXPECT_TRUE(f.isFinished());
}

TEST(SerialExecutorTest, ResultsAndExceptionsTravelInTheFutureAndTheQueueGoesOn)
{
    SerialExecutor executor;
    QFuture<int> value = executor.submit([] { return 42; });
    // The exception belongs to this future alone; the worker must survive it and run the next
    // callable.
    QFuture<int> failing = executor.submit([]() -> int { throw AppError::notFound(QStringLiteral("нет строки")); });
    QFuture<QString> after = executor.submit([] { return QStringLiteral("дальше"); });
    EXPECT_EQ(value.result(), 42);
    try {
        // waitForFinished() rethrows the stored exception, so reaching the line after it means the
        // exception was lost.
        failing.waitForFinished();
        ADD_FAILURE() << "no exception";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), AppError::Kind::NotFound);
        EXPECT_EQ(e.message(), QStringLiteral("нет строки"));
    }
    EXPECT_EQ(after.result(), QStringLiteral("дальше"));
}

TEST(SerialExecutorTest, DrainWaitsForWorkAlreadyQueued)
{
    SerialExecutor executor;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<int> done{0};
    executor.submit([open] { open.wait(); });
    for (int i = 0; i < 10; ++i)
        executor.submit([&] { ++done; });
    // Another thread has to open the gate, because this one is blocked in drain() until the
    // waiting callable ends.
    std::thread opener([&] { gate.set_value(); });
    executor.drain();
    EXPECT_EQ(done.load(), 10);
    opener.join();
    // Draining an idle executor returns at once.
    executor.drain();
}

TEST(SerialExecutorTest, StopRefusesNewWorkButRunsWhatIsQueued)
{
    auto executor = std::make_shared<SerialExecutor>();
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::atomic<int> ran{0};
    executor->submit([open] { open.wait(); });
    QFuture<void> queued = executor->submit([&] { ++ran; });
    executor->stop();
    QFuture<int> refused = executor->submit([&] {
        ++ran;
        return 1;
    });
    // The worker is still held at the gate, so a finished future here shows that the refusal does
    // not pass through the queue.
    EXPECT_TRUE(refused.isFinished());
    try {
        refused.waitForFinished();
        ADD_FAILURE() << "work after stop ran";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), AppError::Kind::State);
    }
    gate.set_value();
    queued.waitForFinished();
    // The queued callable counted once; the refused one would have made it 2.
    EXPECT_EQ(ran.load(), 1);
}

TEST(SerialExecutorTest, DestructionRunsTheQueueFirst)
{
    // Declared outside the block so that it outlives the executor, whose destructor may still run
    // increments.
    std::atomic<int> ran{0};
    {
        SerialExecutor executor;
        for (int i = 0; i < 50; ++i)
            executor.submit([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 50);
}

TEST(SerialExecutorTest, ReleaseNeitherWaitsNorDropsQueuedWork)
{
    auto executor = std::make_shared<SerialExecutor>();
    // A weak_ptr observes without owning, so it expires only when the last shared owner is gone.
    std::weak_ptr<SerialExecutor> watch = executor;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    executor->submit([open] { open.wait(); });
    QFuture<int> last = executor->submit([] { return 7; });
    // The worker is blocked: letting go of the executor must return anyway.
    SerialExecutor::release(std::move(executor));
    EXPECT_FALSE(last.isFinished());
    gate.set_value();
    EXPECT_EQ(last.result(), 7);
    // The background pool frees the executor once its queue ran.
    orvanta::async::workerPool()->waitForDone();
    EXPECT_TRUE(watch.expired());
}
