/*
 * Tests openYearPair against real SQLite files in temporary folders: which journal mode the two
 * connections run in, whether an open connection is shared, and what is left behind when a file
 * cannot open. Two probes look from outside: the journal mode SQLite reports, and a temporary
 * table that gives away a shared main connection. Each pair that opens is closed explicitly,
 * because the next open in a test depends on the state the previous close left.
 */
#include "core/database/year_pair_opening.h"

#include "core/database/sqlite_platform.h"
#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Whether the pair's main connection sees a temporary table, which lives
// only in the connection that made it.
bool seesMarker(const YearSqliteDatabases &pair)
{
    // SQLite lists a connection's temporary tables in sqlite_temp_master, so one row means the
    // connection that created marker, and no row means another one.
    return !pair.main->rawQuery(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE name = 'marker'")).isEmpty();
}

QString journalModeOf(LocalDatabase &database)
{
    return database.rawQuery(QStringLiteral("PRAGMA journal_mode")).front().value(0).toString();
}

} // namespace

// A pair opened with the switch left for later works in the rollback journal
// its files were closed in (a write included) until switchToWriteAheadLog;
// closing takes them back either way.
TEST(YearPairOpeningTest, TheJournalPolicyDecidesWhenThePairGoesOverToTheWriteAheadLog)
{
    initSqliteForPlatform();
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("main.db"));
    const QString data = dir.filePath(QStringLiteral("data0.db"));
    // Creates both files and closes them, so that both cases start from existing files.
    // Write-ahead mode is stored in the file itself, so the "delete" expected at open relies on
    // this close.
    openYearPair(main, data, YearPairConnections::openNew).closeBoth();

    const struct {
        YearPairJournal journal;
        const char *atOpen;
    } cases[] = {{YearPairJournal::walAtOpen, "wal"}, {YearPairJournal::walLater, "delete"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.atOpen);
        YearSqliteDatabases pair = openYearPair(main, data, YearPairConnections::openNew, c.journal);
        EXPECT_EQ(journalModeOf(*pair.main), QLatin1String(c.atOpen));
        EXPECT_EQ(journalModeOf(*pair.userFormData), QLatin1String(c.atOpen));
        // Written before the switch: with walLater this goes through the rollback journal, and the
        // 5 must still be readable after the change of mode.
        pair.userFormData->execute(QStringLiteral("INSERT INTO \"data\" VALUES (1, 2025, 1, 1, 1, 5)"));
        // For walAtOpen the pair is already in the write-ahead log, and the call must leave it
        // there.
        pair.switchToWriteAheadLog();
        EXPECT_EQ(journalModeOf(*pair.main), QLatin1String("wal"));
        EXPECT_EQ(journalModeOf(*pair.userFormData), QLatin1String("wal"));
        EXPECT_EQ(pair.userFormData->rawQuery(QStringLiteral("SELECT data FROM \"data\"")).front().value(0).toDouble(), 5.0);
        // The next case inserts the same row again and reads the first one it finds, so the table
        // must be empty by then.
        pair.userFormData->execute(QStringLiteral("DELETE FROM \"data\""));
        pair.closeBoth();

        // Opened with walLater because walAtOpen would change the mode and hide what closeBoth
        // left in the files.
        YearSqliteDatabases reopened = openYearPair(main, data, YearPairConnections::openNew, YearPairJournal::walLater);
        EXPECT_EQ(journalModeOf(*reopened.main), QLatin1String("delete"));
        EXPECT_EQ(journalModeOf(*reopened.userFormData), QLatin1String("delete"));
        reopened.closeBoth();
    }
}

TEST(YearPairOpeningTest, ThePolicyDecidesWhetherOpenConnectionsAreReused)
{
    initSqliteForPlatform();
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("main.db"));
    const QString data = dir.filePath(QStringLiteral("data0.db"));
    // Stays open through the loop, so that reuseOpen has a connection to find.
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
        // The reusing pair works on first's main connection, which the loop's second round and the
        // last close still need.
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
    // SQLite creates a missing file but not missing folders, so the user-data half fails while
    // main.db can open.
    EXPECT_ANY_THROW(openYearPair(main, dir.filePath(QStringLiteral("missing/dir/data0.db")), YearPairConnections::reuseOpen));
    // Nothing holds main.db: a fresh open with reuse gets a connection of its own.
    YearSqliteDatabases pair = openYearPair(main, dir.filePath(QStringLiteral("data0.db")), YearPairConnections::reuseOpen);
    EXPECT_FALSE(seesMarker(pair));
    pair.closeBoth();
}

// The two files open side by side; whichever of them fails is reported (main.db
// when both do), and the pair opens afterwards.
TEST(YearPairOpeningTest, AFailedHalfIsReportedAndTheOtherHalfClosed)
{
    initSqliteForPlatform();
    const struct {
        bool mainOpens;
        bool dataOpens;
        const char *reported;
    } cases[] = {{true, false, "data0.db"}, {false, true, "main.db"}, {false, false, "main.db"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reported);
        // A new folder for each case, so no file from an earlier case can affect the result.
        QTemporaryDir dir;
        const QString main = dir.filePath(QStringLiteral("main.db"));
        const QString data = dir.filePath(QStringLiteral("data0.db"));
        const QString missing = dir.filePath(QStringLiteral("missing/dir/"));
        QString reported;
        try {
            openYearPair(c.mainOpens ? main : missing + QStringLiteral("main.db"),
                         c.dataOpens ? data : missing + QStringLiteral("data0.db"), YearPairConnections::reuseOpen);
            // Does not end the test: reported then stays empty, and the check of the name below
            // fails too.
            ADD_FAILURE() << "the pair opened";
        } catch (const std::exception &e) {
            reported = exceptionText(e);
        }
        EXPECT_TRUE(reported.contains(QLatin1String(c.reported))) << reported.toStdString();
        // The same main.db and data0.db paths must open normally after the failure, whichever half
        // failed.
        YearSqliteDatabases pair = openYearPair(main, data, YearPairConnections::reuseOpen);
        EXPECT_FALSE(seesMarker(pair));
        pair.closeBoth();
    }
}

// A broken main.db beside no user-data file: the error, and no file made in
// the year that could not be opened.
TEST(YearPairOpeningTest, ABrokenMainDatabaseCreatesNothingBesideIt)
{
    initSqliteForPlatform();
    // One content is shorter than SQLite's 100-byte file header and the other longer, so the
    // refusal does not hang on the length.
    for (const QByteArray &content : {QByteArray("not a database at all, just text"), QByteArray(4096, '\xff')}) {
        QTemporaryDir dir;
        const QString main = dir.filePath(QStringLiteral("main.db"));
        QFile f(main);
        // Must stop here on failure: with no file in place, SQLite could create a valid main.db
        // and the open would succeed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        for (const YearPairConnections connections : {YearPairConnections::reuseOpen, YearPairConnections::openNew}) {
            EXPECT_ANY_THROW(openYearPair(main, dir.filePath(QStringLiteral("data0.db")), connections));
            // The exact list also rules out journal files and hidden files, and shows that main.db
            // itself is kept.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("main.db")});
        }
    }
}
