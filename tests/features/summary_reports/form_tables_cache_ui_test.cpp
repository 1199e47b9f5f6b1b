// The per-form table cache of the forms-and-tables screens: one load per
// form however many ask while it runs, failures stored as nothing, and a
// load overtaken by a reload dropped.
#include "features/summary_reports/presentation/form_tables_cache.h"

#include "support/gtest_qt_printers.h"
#include "support/signal_wait.h"

#include <QPromise>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Stands in for the real loader: the hooks write to loads, promises and events, and a test
// finishes each load by hand. The index given to succeed() or fail() is the position in promises,
// so it counts loads in the order they began, across every cache built from hooks().
class FormTablesCacheTest : public ::testing::Test {
protected:
    using Cache = FormTablesCache<QString>;

    // The first hook is the loader and returns a future that stays unfinished; the other three
    // only add a line such as "shown 7" to events, so one list shows the order of hooks and
    // waiters together.
    Cache::Hooks hooks()
    {
        return {[this](qint64 formId) {
                    loads.append(formId);
                    promises.push_back(std::make_unique<QPromise<QList<QString>>>());
                    promises.back()->start();
                    return promises.back()->future();
                },
                [this](qint64 formId) { events.append(QStringLiteral("shown %1").arg(formId)); },
                [this](qint64 formId) { events.append(QStringLiteral("settled %1").arg(formId)); },
                [this](qint64 formId, const QString &) { events.append(QStringLiteral("failed %1").arg(formId)); }};
    }
    std::function<void()> waiter(const QString &name)
    {
        return [this, name] { events.append(name); };
    }
    void succeed(size_t load, QList<QString> tables)
    {
        promises[load]->addResult(std::move(tables));
        promises[load]->finish();
    }
    void fail(size_t load)
    {
        promises[load]->setException(std::make_exception_ptr(std::runtime_error("нет базы")));
        promises[load]->finish();
    }
    // Waiting for the settled line is enough to compare the whole list, because the cache reports
    // it after the shown line and the waiters.
    bool settled(qint64 formId)
    {
        return waitFor([&] { return events.contains(QStringLiteral("settled %1").arg(formId)); });
    }

    QObject context;
    QList<qint64> loads;
    std::vector<std::unique_ptr<QPromise<QList<QString>>>> promises;
    QStringList events;
    // Declared last because its initialiser binds the hooks to this fixture, and so that it is
    // destroyed before the context and the lists those hooks write to.
    Cache cache{&context, hooks()};
};

TEST_F(FormTablesCacheTest, EveryoneAskingDuringALoadWaitsForThatOneLoad)
{
    cache.ensure(7, waiter(QStringLiteral("a")));
    cache.ensure(7, waiter(QStringLiteral("b")));
    // An empty callback is allowed: it joins the running load and leaves no line in events.
    cache.ensure(7, {});
    EXPECT_EQ(loads, QList<qint64>{7});
    EXPECT_TRUE(events.isEmpty());

    succeed(0, {QStringLiteral("(1000)"), QStringLiteral("(2000)")});
    ASSERT_TRUE(settled(7));
    // Waiters run in the order they asked, between the shown and the settled lines.
    EXPECT_EQ(events, (QStringList{"shown 7", "a", "b", "settled 7"}));
    EXPECT_EQ(cache.value(7), (QList<QString>{"(1000)", "(2000)"}));

    // Loaded: answered at once, nothing loaded again.
    events.clear();
    cache.ensure(7, waiter(QStringLiteral("c")));
    // Checked without waiting, so the callback has to run inside ensure() itself.
    EXPECT_EQ(events, QStringList{"c"});
    EXPECT_EQ(loads, QList<qint64>{7});
}

TEST_F(FormTablesCacheTest, AFailedLoadStoresNothingAndTheNextRequestLoadsAgain)
{
    cache.ensure(3, waiter(QStringLiteral("a")));
    fail(0);
    ASSERT_TRUE(settled(3));
    // A failure still releases the waiter; the failed line comes first, and the rest follows as
    // after a success.
    EXPECT_EQ(events, (QStringList{"failed 3", "shown 3", "a", "settled 3"}));
    EXPECT_FALSE(cache.contains(3));

    cache.ensure(3, {});
    EXPECT_EQ(loads, (QList<qint64>{3, 3}));
}

TEST_F(FormTablesCacheTest, ALoadOvertakenByAReloadIsDropped)
{
    cache.ensure(5, waiter(QStringLiteral("before")));
    cache.clear();
    cache.ensure(5, waiter(QStringLiteral("after")));
    // Fatal on purpose: succeed(1) below indexes the second promise, which exists only if the
    // reload began a load of its own.
    ASSERT_EQ(loads, (QList<qint64>{5, 5}));

    // The old list's answer comes back first: it neither fills the new list
    // nor answers the request made after the reload.
    succeed(0, {QStringLiteral("старая")});
    succeed(1, {QStringLiteral("новая")});
    ASSERT_TRUE(settled(5));
    // The waiter "before" is missing too: clear() drops the callbacks of the overtaken load along
    // with its answer.
    EXPECT_EQ(events, (QStringList{"shown 5", "after", "settled 5"}));
    EXPECT_EQ(cache.value(5), QList<QString>{"новая"});
}

TEST_F(FormTablesCacheTest, NothingArrivesOnceTheScreenIsGone)
{
    auto screen = std::make_unique<QObject>();
    Cache own(screen.get(), hooks());
    own.ensure(9, waiter(QStringLiteral("a")));
    screen.reset();
    succeed(0, {QStringLiteral("(1000)")});
    // A second cache on a living context, to know the first answer was handled.
    cache.ensure(10, {});
    // Index 1, because the load for form 9 took index 0 in the shared promises list.
    succeed(1, {});
    ASSERT_TRUE(settled(10));
    EXPECT_EQ(events, (QStringList{"shown 10", "settled 10"}));
}

} // namespace
