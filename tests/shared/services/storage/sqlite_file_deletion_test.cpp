/*
 * Checks deletion of SQLite files that another holder may still have locked. HeldLock plays the
 * other holder, and the fixture supplies a temporary folder and a wait callback that notes each
 * delay instead of sleeping. The tests then compare the noted delays with what is left on disk. A
 * held main file ends in an error, a held side file is left in place, and a reset falls back to
 * emptying the database.
 */
#include "shared/services/storage/sqlite_file_deletion.h"

#include "core/database/sqlite_local_database.h"
#include "core/utils/app_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Holds a lock on a file as another program would: through an open file
// description of its own.
class HeldLock {
public:
    explicit HeldLock(const QString &path)
    {
        _fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        struct flock l;
        // F_OFD_SETLK requires l_pid to be zero. Zero l_start and l_len make the lock run from the
        // first byte to the end of the file, however long it grows.
        std::memset(&l, 0, sizeof l);
        l.l_type = F_RDLCK;
        l.l_whence = SEEK_SET;
        // Ordinary fcntl locks belong to the process, so they would never conflict with a check
        // made by this same test program. A lock on the open file description does.
        if (_fd >= 0)
            ::fcntl(_fd, F_OFD_SETLK, &l);
    }
    ~HeldLock() { release(); }
    void release()
    {
        if (_fd >= 0)
            ::close(_fd);
        // Marks the lock as gone, so the destructor does not close the descriptor again after an
        // explicit release().
        _fd = -1;
    }

private:
    int _fd = -1;
};

void writeBytes(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class SqliteFileDeletionTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return _dir.path() + "/" + name; }
    // The callback returns at once, so retries cost no time. It captures the fixture and must not
    // outlive the test; delays from several calls in one test add up in waits.
    RetryWait recorder()
    {
        return [this](int ms) { waits.push_back(ms); };
    }

    QTemporaryDir _dir;
    std::vector<int> waits;
};

} // namespace

TEST_F(SqliteFileDeletionTest, RelatedPathsInOrder)
{
    EXPECT_EQ(sqliteDatabaseRelatedPaths("/y/main.db"),
              (QStringList{"/y/main.db", "/y/main.db-wal", "/y/main.db-shm", "/y/main.db-journal"}));
}

TEST_F(SqliteFileDeletionTest, MissingFileNeedsNoAttempt)
{
    deleteFileRetryingIfLocked(path("none.db"), 3, recorder());
    EXPECT_TRUE(waits.empty());
}

TEST_F(SqliteFileDeletionTest, UnlockedFileIsDeletedAtOnce)
{
    writeBytes(path("a.db"));
    deleteFileRetryingIfLocked(path("a.db"), 3, recorder());
    EXPECT_FALSE(QFileInfo::exists(path("a.db")));
    EXPECT_TRUE(waits.empty());
}

TEST_F(SqliteFileDeletionTest, HeldFileIsRetriedThenRefused)
{
    writeBytes(path("held.db"));
    HeldLock lock(path("held.db"));
    // HeldLock reports no failure of its own, so this proves the lock was really taken before the
    // retries are judged.
    ASSERT_TRUE(isFileLocked(path("held.db")));
    try {
        deleteFileRetryingIfLocked(path("held.db"), 3, recorder());
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), AppError::Kind::State);
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Не удалось удалить «held.db»: файл занят другим процессом. Закройте другие копии Орванта и повторите. ")))
            << e.message().toStdString();
    }
    // Three retries wait 100, 200 and 300 ms; the error comes after the last of them.
    EXPECT_EQ(waits, (std::vector<int>{100, 200, 300}));
    EXPECT_TRUE(QFileInfo::exists(path("held.db")));
}

TEST_F(SqliteFileDeletionTest, FileReleasedBetweenAttemptsIsDeleted)
{
    writeBytes(path("b.db"));
    HeldLock lock(path("b.db"));
    // The lock goes away during the first wait, so the next attempt succeeds and no 200 ms delay
    // is noted.
    deleteFileRetryingIfLocked(path("b.db"), 3, [&](int ms) {
        waits.push_back(ms);
        lock.release();
    });
    EXPECT_EQ(waits, std::vector<int>{100});
    EXPECT_FALSE(QFileInfo::exists(path("b.db")));
}

TEST_F(SqliteFileDeletionTest, OpenSqliteConnectionCountsAsHolder)
{
    auto db = SqliteLocalDatabase::open(path("live.db"), SqliteOpenOptions{});
    // In WAL mode an open connection keeps a shared lock on the database file between statements.
    // In rollback mode the lock would be dropped after each one and the file would look free.
    db->execute("PRAGMA journal_mode = WAL");
    db->execute("CREATE TABLE t(a)");
    EXPECT_TRUE(isFileLocked(path("live.db")));
    EXPECT_THROW(deleteSqliteDatabaseFiles(path("live.db"), recorder()), AppError);
    EXPECT_TRUE(QFileInfo::exists(path("live.db")));
    db->close();
    EXPECT_FALSE(isFileLocked(path("live.db")));
    deleteSqliteDatabaseFiles(path("live.db"), recorder());
    for (const QString &p : sqliteDatabaseRelatedPaths(path("live.db")))
        EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
}

TEST_F(SqliteFileDeletionTest, SidecarStillHeldIsOnlyLogged)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        writeBytes(path(QStringLiteral("s.db") + suffix));
    // The held file is the middle one of the three, so the missing -journal afterwards shows that
    // one failure does not stop the loop. The two delays come from -shm alone.
    HeldLock lock(path("s.db-shm"));
    deleteSqliteSidecarsIfPresent(path("s.db"), recorder());
    EXPECT_FALSE(QFileInfo::exists(path("s.db-wal")));
    EXPECT_TRUE(QFileInfo::exists(path("s.db-shm")));
    EXPECT_FALSE(QFileInfo::exists(path("s.db-journal")));
    EXPECT_EQ(waits, (std::vector<int>{100, 200}));
}

TEST_F(SqliteFileDeletionTest, ResetRemovesALeftoverLog)
{
    // SQLite finds a log by its name, so one left behind could be taken for part of a new r.db.
    writeBytes(path("r.db-wal"));
    resetSqliteDatabaseFile(path("r.db"), recorder());
    EXPECT_FALSE(QFileInfo::exists(path("r.db-wal")));
    EXPECT_FALSE(QFileInfo::exists(path("r.db")));
}

TEST_F(SqliteFileDeletionTest, ResetDeletesAFreeDatabase)
{
    {
        auto db = SqliteLocalDatabase::open(path("f.db"), SqliteOpenOptions{});
        db->execute("CREATE TABLE t(a)");
        db->close();
    }
    resetSqliteDatabaseFile(path("f.db"), recorder());
    EXPECT_FALSE(QFileInfo::exists(path("f.db")));
    EXPECT_TRUE(waits.empty());
}

TEST_F(SqliteFileDeletionTest, ResetEmptiesAHeldDatabaseInPlace)
{
    // Another connection keeps the database open in WAL mode, as a second
    // copy of the program would.
    auto holder = SqliteLocalDatabase::open(path("h.db"), SqliteOpenOptions{});
    holder->execute("PRAGMA journal_mode = WAL");
    // The first table is called we"ird, with the quote doubled as SQL demands. A reset that pasted
    // table names into its statements without doubling quotes would fail on it.
    holder->execute("CREATE TABLE \"we\"\"ird\"(a); CREATE TABLE plain(b); CREATE INDEX i ON plain(b); PRAGMA user_version = 7");
    resetSqliteDatabaseFile(path("h.db"), recorder());
    EXPECT_EQ(waits, (std::vector<int>{100, 200, 300}));
    ASSERT_TRUE(QFileInfo::exists(path("h.db")));
    // Reading through the holder shows that the other connection sees the emptied database too.
    // The count covers the index as well as both tables.
    EXPECT_EQ(holder->rawQuery("SELECT count(*) AS n FROM sqlite_master").first().value("n").toInt(), 0);
    EXPECT_EQ(holder->rawQuery("PRAGMA user_version").first().value(0).toInt(), 0);
    holder->close();
}
