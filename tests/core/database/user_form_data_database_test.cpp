/*
 * Checks the files that belong to one year: the user-data file with its tables, settings and
 * column rename, the main database's settings, and the way both are closed together. Old files are
 * written through a plain SqliteLocalDatabase and then opened through openUserFormDataDatabase, so
 * the difference between the two shows what that function changes. The last test runs several
 * threads on one file, each with its own connection.
 */
#include "core/database/local_database.h"
#include "core/database/sqlite_local_database.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"
#include "core/database/year_sqlite_databases.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QStringList columnsOf(LocalDatabase &db, const char *table)
{
    QStringList names;
    for (const SqlRow &row : db.rawQuery("SELECT name FROM pragma_table_info(?)", {QString::fromLatin1(table)}))
        names << row.toString("name");
    return names;
}

QVariant pragma(LocalDatabase &db, const char *name)
{
    return db.rawQuery(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))).value(0).value(0);
}

class UserFormDataDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(_dir.isValid()); }
    QString path() const { return _dir.filePath("data0.db"); }
    // A file as an earlier version wrote it.
    void writeOldFile(const char *summaryColumns)
    {
        // Opened with default options and not through openUserFormDataDatabase, which would create
        // the current tables first.
        auto db = SqliteLocalDatabase::open(path(), {});
        db->execute(QStringLiteral("CREATE TABLE summary_data (%1)").arg(QLatin1String(summaryColumns)));
        // The last value, 7, goes to hospital_id if the given columns mention it, otherwise to
        // report_id. With both present report_id stays NULL. "column" and "row" are quoted because
        // they are SQL keywords.
        db->execute("INSERT INTO summary_data (summary_report_id, year, table_id, \"column\", \"row\", data, "
                    + QString::fromLatin1(QByteArray(summaryColumns).contains("hospital_id") ? "hospital_id" : "report_id")
                    + ") VALUES (1, 2025, 2, 3, 4, 5.5, 7)");
        db->close();
    }
    QTemporaryDir _dir;
};

TEST_F(UserFormDataDatabaseTest, NewFileGetsBothTablesVersion1AndOnlyForeignKeys)
{
    auto db = openUserFormDataDatabase(path(), false);
    EXPECT_EQ(columnsOf(*db, "data"), QStringList({"hospital_id", "year", "table_id", "column", "row", "data"}));
    EXPECT_EQ(columnsOf(*db, "summary_data"),
              QStringList({"summary_report_id", "report_id", "year", "table_id", "column", "row", "data"}));
    EXPECT_EQ(pragma(*db, "user_version").toInt(), 1);
    // foreign_keys and busy_timeout belong to the connection and not to the file, so they have to
    // be read on the connection that was just opened.
    EXPECT_EQ(pragma(*db, "foreign_keys").toInt(), 1);
    // As the main database: callers of one year write these files through
    // connections of their own, in parallel on the server.
    EXPECT_EQ(pragma(*db, "journal_mode").toString(), "wal");
    EXPECT_EQ(pragma(*db, "busy_timeout").toInt(), 8000);
    db->close();
}

TEST_F(UserFormDataDatabaseTest, ReopeningKeepsRows)
{
    auto db = openUserFormDataDatabase(path(), false);
    db->execute("INSERT INTO \"data\" VALUES (1, 2025, 2, 3, 4, 1.5)");
    db->close();
    // The second open meets existing tables and must neither recreate nor empty them.
    db = openUserFormDataDatabase(path(), false);
    EXPECT_EQ(db->rawQuery("SELECT data FROM \"data\"").value(0).toDouble("data"), 1.5);
    db->close();
}

TEST_F(UserFormDataDatabaseTest, OldHospitalColumnBecomesReportIdOnce)
{
    writeOldFile("summary_report_id INTEGER, hospital_id INTEGER, year INTEGER, table_id INTEGER, \"column\" INTEGER, "
                 "\"row\" INTEGER, data REAL");
    auto db = openUserFormDataDatabase(path(), false);
    EXPECT_TRUE(columnsOf(*db, "summary_data").contains("report_id"));
    EXPECT_FALSE(columnsOf(*db, "summary_data").contains("hospital_id"));
    // The 7 written under hospital_id is now found under report_id: the column was renamed with
    // its data kept.
    EXPECT_EQ(db->rawQuery("SELECT report_id FROM summary_data").value(0).toInt("report_id"), 7);
    db->close();
    // Opening again meets a file already converted; it must not fail for want of the old column.
    db = openUserFormDataDatabase(path(), false);
    EXPECT_EQ(db->rawQuery("SELECT report_id FROM summary_data").value(0).toInt("report_id"), 7);
    db->close();
}

TEST_F(UserFormDataDatabaseTest, FileWithBothColumnsIsLeftAlone)
{
    writeOldFile("summary_report_id INTEGER, hospital_id INTEGER, report_id INTEGER, year INTEGER, table_id INTEGER, "
                 "\"column\" INTEGER, \"row\" INTEGER, data REAL");
    // Renaming hospital_id here would clash with the existing report_id, so the file has to open
    // with both columns still in place.
    auto db = openUserFormDataDatabase(path(), false);
    const QStringList columns = columnsOf(*db, "summary_data");
    EXPECT_TRUE(columns.contains("hospital_id"));
    EXPECT_TRUE(columns.contains("report_id"));
    db->close();
}

TEST_F(UserFormDataDatabaseTest, SingleInstanceIsTheDefault)
{
    auto a = openUserFormDataDatabase(path());
    auto b = openUserFormDataDatabase(path());
    // Only an explicit false gives a connection of its own; it survives closing a, which also
    // closes b.
    auto c = openUserFormDataDatabase(path(), false);
    a->close();
    EXPECT_FALSE(b->isOpen());
    EXPECT_TRUE(c->isOpen());
    c->close();
}

TEST(MainDatabasePragmasTest, MainDbRunsInWalWithBusyTimeout)
{
    QTemporaryDir dir;
    auto db = SqliteLocalDatabaseFactory(dir.filePath("main.db")).open();
    EXPECT_EQ(pragma(*db, "foreign_keys").toInt(), 1);
    EXPECT_EQ(pragma(*db, "busy_timeout").toInt(), 8000);
    EXPECT_EQ(pragma(*db, "journal_mode").toString(), "wal");
    db->close();
}

TEST(YearSqliteDatabasesTest, CloseBothFoldsTheLogAndLeavesRollbackJournalFiles)
{
    QTemporaryDir dir;
    const QString mainPath = dir.filePath("main.db");
    YearSqliteDatabases pair{SqliteLocalDatabaseFactory(mainPath).open(),
                             openUserFormDataDatabase(dir.filePath("data0.db"), false)};
    pair.main->execute("INSERT INTO forms (form_name, title, sort) VALUES ('F', 'f', 1)");
    // Proves that the write went through the log, so its absence after closeBoth() means
    // something.
    EXPECT_TRUE(QFile::exists(mainPath + "-wal"));
    pair.closeBoth();
    EXPECT_FALSE(pair.main->isOpen());
    EXPECT_FALSE(pair.userFormData->isOpen());
    EXPECT_FALSE(QFile::exists(mainPath + "-wal"));
    EXPECT_FALSE(QFile::exists(mainPath + "-shm"));

    auto plain = SqliteLocalDatabase::open(mainPath, {});
    EXPECT_EQ(pragma(*plain, "journal_mode").toString(), "delete");
    EXPECT_EQ(plain->rawQuery("SELECT COUNT(*) AS n FROM forms").value(0).toInt("n"), 1);
    plain->close();
}

TEST(YearSqliteDatabasesTest, CheckpointFailureStillCloses)
{
    QTemporaryDir dir;
    const QString mainPath = dir.filePath("main.db");
    auto db = SqliteLocalDatabaseFactory(mainPath).open();
    // Another connection inside a read keeps the checkpoint from finishing.
    auto reader = SqliteLocalDatabaseFactory(mainPath).open();
    // Written before the reader starts, so the log holds something to fold in.
    db->execute("INSERT INTO forms (form_name, title, sort) VALUES ('F', 'f', 1)");
    // Fail at once instead of waiting out the busy timeout.
    db->execute("PRAGMA busy_timeout = 0");
    reader->transaction([&](LocalDatabase &tx) {
        tx.rawQuery("SELECT COUNT(*) FROM forms");
        // Runs inside the reader's transaction, after its SELECT, so the read is still in
        // progress. The failed checkpoint must not throw, and db must be closed all the same.
        EXPECT_NO_THROW(YearSqliteDatabases::checkpointThenClose(*db));
    });
    EXPECT_FALSE(db->isOpen());
    reader->close();
}

} // namespace

// Callers of one year write the same user-data file through connections of
// their own (the server runs them in parallel): each waits for the others'
// transactions instead of failing with "database is locked".
TEST_F(UserFormDataDatabaseTest, ConnectionsOfOneFileWaitForEachOther)
{
    const QString file = path();
    // Creates the tables before any thread starts, so the callers compete over writes and not over
    // setting up the file.
    openUserFormDataDatabase(file, false)->close();
    constexpr int kCallers = 8;
    constexpr int kBatches = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            // A connection per thread: sharing one would make the threads queue inside the program
            // and leave SQLite's file locks untested.
            auto db = openUserFormDataDatabase(file, false);
            for (int b = 0; b < kBatches; ++b) {
                try {
                    db->transaction([&](LocalDatabase &tx) {
                        // Every insert has its own combination of c, b and i, so no row replaces
                        // another and the total must be 8 * 40 * 20 = 6400.
                        for (int i = 0; i < 20; ++i)
                            tx.rawInsert(QStringLiteral("INSERT OR REPLACE INTO \"data\" VALUES (?, 2025, 1, ?, ?, ?)"),
                                         {c, b, i, double(b * i)});
                    });
                    db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM \"data\""));
                } catch (const std::exception &) {
                    // Counted instead of passed on, since an exception leaving a thread's function
                    // ends the whole process; the main thread checks the sum after joining.
                    ++failures;
                }
            }
            db->close();
        });
    for (auto &t : callers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // Read through a new connection once all threads are done, so it counts only what was
    // committed to the file.
    auto db = openUserFormDataDatabase(file, false);
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM \"data\"")).first().toInt("n"),
              kCallers * kBatches * 20);
    db->close();
}
