#include "core/database/year_pair_opening.h"

#include "core/database/sqlite_platform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Whether the pair's main connection sees a temporary table, which lives
// only in the connection that made it.
bool seesMarker(const YearSqliteDatabases &pair)
{
    return !pair.main->rawQuery(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE name = 'marker'")).isEmpty();
}

} // namespace

TEST(YearPairOpeningTest, ThePolicyDecidesWhetherOpenConnectionsAreReused)
{
    initSqliteForPlatform();
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("main.db"));
    const QString data = dir.filePath(QStringLiteral("data0.db"));
    YearSqliteDatabases first = openYearPair(main, data, YearPairConnections::reuseOpen);
    first.main->execute(QStringLiteral("CREATE TEMP TABLE marker (x)"));

    const struct {
        YearPairConnections connections;
        bool shared;
    } cases[] = {{YearPairConnections::reuseOpen, true}, {YearPairConnections::openNew, false}};
    for (const auto &c : cases) {
        YearSqliteDatabases again = openYearPair(main, data, c.connections);
        EXPECT_EQ(seesMarker(again), c.shared);
        EXPECT_TRUE(again.userFormData);
        if (!c.shared)
            again.closeBoth();
    }
    first.closeBoth();
}

TEST(YearPairOpeningTest, AUserDataFileThatCannotOpenClosesMainAgain)
{
    initSqliteForPlatform();
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("main.db"));
    EXPECT_ANY_THROW(openYearPair(main, dir.filePath(QStringLiteral("missing/dir/data0.db")), YearPairConnections::reuseOpen));
    // Nothing holds main.db: a fresh open with reuse gets a connection of its own.
    YearSqliteDatabases pair = openYearPair(main, dir.filePath(QStringLiteral("data0.db")), YearPairConnections::reuseOpen);
    EXPECT_FALSE(seesMarker(pair));
    pair.closeBoth();
}
