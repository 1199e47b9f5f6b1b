#include "server/session/user_database_pool.h"

#include "core/database/sqlite_platform.h"
#include "shared/services/database/year_database_session_service.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

namespace {

struct PoolFixture {
    PoolFixture()
    {
        initSqliteForPlatform();
        AppRuntimeConfig c = AppRuntimeConfig::defaults();
        c.year = 2025;
        c.databases = {{QStringLiteral("Основная база"), dir.path() + QStringLiteral("/db")}};
        c.activeDatabasePath = dir.path() + QStringLiteral("/db");
        holder = std::make_unique<ServerRuntimeConfigHolder>(c);
        sessions = std::make_unique<YearDatabaseSessionService>(dir.path());
        own = sessions->openYearDatabasesForConfig(c);
        userSessions = std::make_unique<UserSessionRepository>(own.main, *holder, dir.path());
    }

    std::unique_ptr<UserDatabasePool> pool(int size)
    {
        return std::make_unique<UserDatabasePool>(
            *holder,
            [this](const AppRuntimeConfig &c) {
                ++opened;
                return sessions->openYearDatabasesForConfig(c);
            },
            *userSessions, size);
    }

    static JwtClaims user(qint64 id)
    {
        JwtClaims c;
        c.sub = id;
        c.login = QStringLiteral("u%1").arg(id);
        return c;
    }

    QTemporaryDir dir;
    std::unique_ptr<ServerRuntimeConfigHolder> holder;
    std::unique_ptr<YearDatabaseSessionService> sessions;
    YearSqliteDatabases own;
    std::unique_ptr<UserSessionRepository> userSessions;
    std::atomic<int> opened{0};
};

} // namespace

TEST(UserDatabasePoolTest, KeysCarryTheCallerAndTheWorkingSession)
{
    AppRuntimeConfig c;
    c.year = 2024;
    c.activeDatabasePath = QStringLiteral("/data/root");
    JwtClaims manager;
    manager.isServiceManager = true;
    manager.login = QStringLiteral("manager");
    EXPECT_EQ(UserDatabasePool::cacheKey(PoolFixture::user(7), c), "u7|2024|/data/root|");
    EXPECT_EQ(UserDatabasePool::cacheKey(manager, c), "mgr|2024|/data/root|");
    c.activeSubReportId = 3;
    EXPECT_EQ(UserDatabasePool::cacheKey(PoolFixture::user(7), c), "u7|2024|/data/root|3");
}

TEST(UserDatabasePoolTest, LeastRecentlyUsedIsEvictedButAHeldPairStaysOpen)
{
    PoolFixture f;
    auto pool = f.pool(2);
    for (qint64 id : {1, 2, 3})
        f.own.main->rawInsert(QStringLiteral("INSERT INTO users (id, login, user_type) VALUES (?, ?, 'user')"),
                              {id, QStringLiteral("u%1").arg(id)});

    YearPairLease held = pool->acquire(PoolFixture::user(1));
    { YearPairLease second = pool->acquire(PoolFixture::user(2)); }
    EXPECT_EQ(f.opened, 2);
    // User 1 is the least recently used now; a third caller evicts it while
    // its request still holds the pair.
    { YearPairLease third = pool->acquire(PoolFixture::user(3)); }
    ASSERT_EQ(pool->keys().size(), 2u);
    EXPECT_EQ(pool->keys().front().substr(0, 3), "u2|");
    EXPECT_TRUE(held.databases().main->isOpen());
    EXPECT_EQ(held.databases().main->rawQuery(QStringLiteral("SELECT 1 AS one")).first().toInt(u"one"), 1);

    const auto mainOfHeld = held.databases().main;
    held = YearPairLease();
    EXPECT_FALSE(mainOfHeld->isOpen());

    // A hit reuses the stored pair and marks it most recently used.
    { YearPairLease again = pool->acquire(PoolFixture::user(2)); }
    EXPECT_EQ(f.opened, 3);
    EXPECT_EQ(pool->keys().back().substr(0, 3), "u2|");
}

TEST(UserDatabasePoolTest, InvalidationClosesOnlyTheCallersPairs)
{
    PoolFixture f;
    auto pool = f.pool(10);
    for (qint64 id : {1, 2})
        f.own.main->rawInsert(QStringLiteral("INSERT INTO users (id, login, user_type) VALUES (?, ?, 'user')"),
                              {id, QStringLiteral("u%1").arg(id)});
    std::shared_ptr<LocalDatabase> first, second;
    {
        YearPairLease a = pool->acquire(PoolFixture::user(1));
        YearPairLease b = pool->acquire(PoolFixture::user(2));
        first = a.databases().main;
        second = b.databases().main;
    }
    pool->invalidateForClaims(PoolFixture::user(1));
    EXPECT_FALSE(first->isOpen());
    EXPECT_TRUE(second->isOpen());
    ASSERT_EQ(pool->keys().size(), 1u);
    EXPECT_EQ(pool->keys().front().substr(0, 3), "u2|");
}
