/*
 * Runs the SQLite wrapper against real database files in a temporary directory: value types,
 * number rows, batches, errors, transactions, locking between threads, connection sharing, backup
 * and version callbacks. Each fixture test starts from a new table t on a connection of its own,
 * _db, changes it, and reads it back with rawQuery or count(). Tests of failing statements then
 * use the same connection again, so an error that left it stuck would show up as a wrong row
 * count. The last test has no fixture, because it needs a file that SQLite cannot read.
 */
#include "core/database/sqlite_connection.h"
#include "core/database/sqlite_local_database.h"
#include "core/database/sqlite_platform.h"
#include "core/utils/app_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <iterator>
#include <thread>

namespace {

class SqliteLocalDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initSqliteForPlatform();
        ASSERT_TRUE(_dir.isValid());
        _db = open(false);
        // Column v has no declared type, so SQLite stores each value in the kind it was bound
        // with; an INTEGER column would turn the text "12" into a number and break the type tests.
        // UNIQUE on name is what the conflict tests provoke; rows that leave name out do not
        // collide, since SQLite treats NULLs as distinct there. Ids start at 1, which many checks
        // below rely on.
        _db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, v, name TEXT UNIQUE)");
    }
    // Closes the connection while _dir still exists; the directory and its files are removed
    // later, when the fixture is destroyed.
    void TearDown() override { _db->close(); }

    // Each call opens the same file t.db. With false the caller gets a connection of its own, with
    // true the one shared for that path, so closing the result can affect other holders.
    std::shared_ptr<SqliteLocalDatabase> open(bool singleInstance)
    {
        SqliteOpenOptions options;
        options.singleInstance = singleInstance;
        return SqliteLocalDatabase::open(_dir.filePath("t.db"), options);
    }
    // Takes the database as a parameter so that a copy or another connection can be counted the
    // same way as _db.
    qint64 count(LocalDatabase &db) { return db.rawQuery("SELECT COUNT(*) AS n FROM t").value(0).toInt("n"); }

    QTemporaryDir _dir;
    std::shared_ptr<SqliteLocalDatabase> _db;
};

TEST_F(SqliteLocalDatabaseTest, ValuesRoundTripWithTheirTypes)
{
    // bound goes in and read is what must come out. They differ where SQLite has no matching kind:
    // int 42 and true come back as qint64 42 and 1.
    struct Case {
        QVariant bound;
        QVariant read;
    };
    const Case cases[] = {
        {QVariant(), QVariant()},
        {QVariant(42), QVariant(qint64(42))},
        {QVariant(qint64(1) << 40), QVariant(qint64(1) << 40)},
        {QVariant(true), QVariant(qint64(1))},
        {QVariant(2.5), QVariant(2.5)},
        {QVariant(QStringLiteral("Форма «1» — №")), QVariant(QStringLiteral("Форма «1» — №"))},
        {QVariant(QString()), QVariant(QString(""))},
        {QVariant(QByteArray("\0\1\2", 3)), QVariant(QByteArray("\0\1\2", 3))},
    };
    for (const Case &c : cases) {
        const qint64 id = _db->rawInsert("INSERT INTO t (v) VALUES (?)", {c.bound});
        // Selects by the id just returned, so each case reads its own row and not one left by an
        // earlier case.
        const SqlRows rows = _db->rawQuery("SELECT v, typeof(v) AS kind FROM t WHERE id = ?", {id});
        ASSERT_EQ(rows.size(), 1);
        const QVariant read = rows[0].value("v");
        EXPECT_EQ(read.isNull(), c.read.isNull()) << c.bound.toString().toStdString();
        // QVariant compares integers of different widths as equal, so the value check alone would
        // accept an int 42 where qint64 42 is expected; the type has to be compared separately.
        EXPECT_EQ(read.metaType(), c.read.metaType()) << c.bound.toString().toStdString();
        EXPECT_EQ(read, c.read) << c.bound.toString().toStdString();
    }
    // An empty text is stored as text, not as NULL.
    EXPECT_EQ(_db->rawQuery("SELECT COUNT(*) AS n FROM t WHERE v IS NULL").value(0).toInt("n"), 1);
}

TEST_F(SqliteLocalDatabaseTest, NumberRowsReadEachValueByItsKind)
{
    using Type = SqlNumber::Type;
    // number is compared only when the value counts as a number, so the 0 in the null and other
    // cases is never used. Text "12" is expected as other: it is not parsed. 2^53 is a whole
    // number that a double still holds exactly, so the conversion can be compared with ==.
    const struct {
        QVariant bound;
        Type type;
        double number;
    } cases[] = {
        {QVariant(), Type::null, 0},
        {QVariant(qint64(1) << 53), Type::integer, double(qint64(1) << 53)},
        {QVariant(-7), Type::integer, -7},
        {QVariant(2.5), Type::real, 2.5},
        {QVariant(QStringLiteral("12")), Type::other, 0},
        {QVariant(QByteArray("\1", 1)), Type::other, 0},
    };
    for (const auto &c : cases)
        _db->rawInsert("INSERT INTO t (v) VALUES (?)", {c.bound});
    int row = 0;
    // The rows were inserted in array order into an empty table, so ORDER BY id lines up cases[0]
    // with id 1, cases[1] with id 2 and so on. The bound 0 lets every row through while also
    // passing an argument.
    _db->queryNumbers("SELECT id, v FROM t WHERE id > ? ORDER BY id", {0}, [&](const SqlNumber *v, int count) {
        ASSERT_EQ(count, 2);
        // Guards the cases[row] lookups below. A failed ASSERT leaves only this callback, not the
        // query or the test.
        ASSERT_LT(row, int(std::size(cases)));
        EXPECT_EQ(v[0].type, Type::integer);
        EXPECT_EQ(v[0].integer, row + 1);
        EXPECT_EQ(v[1].type, cases[row].type) << row;
        EXPECT_EQ(v[1].isNumber(), cases[row].type == Type::integer || cases[row].type == Type::real) << row;
        if (v[1].isNumber()) {
            EXPECT_EQ(v[1].toDouble(), cases[row].number) << row;
        }
        ++row;
    });
    // Without this check a query that never called back would pass, as the expectations above sit
    // inside the callback.
    EXPECT_EQ(row, int(std::size(cases)));
    // A failing statement and a throwing callback leave the statement usable.
    EXPECT_THROW(_db->queryNumbers("SELECT nothing FROM t", {}, [](const SqlNumber *, int) {}), AppError);
    // The callback throws on the first of six rows, so the statement is abandoned halfway. The
    // same SQL runs again below and must start from the first row: again has to reach 6, not 5 or
    // 0.
    EXPECT_THROW(_db->queryNumbers("SELECT id FROM t", {},
                                   [](const SqlNumber *, int) { throw AppError::state(QStringLiteral("стоп")); }),
                 AppError);
    int again = 0;
    _db->queryNumbers("SELECT id FROM t", {}, [&](const SqlNumber *, int) { ++again; });
    EXPECT_EQ(again, int(std::size(cases)));
}

// Hands out rowCount rows, each written by fill(row, values).
std::function<bool(SqlNumber *)> rowsOf(qsizetype rowCount, std::function<void(qsizetype, SqlNumber *)> fill)
{
    // The lambda keeps its own row counter, hence mutable. With rowCount 2 it calls fill(0),
    // fill(1) and then answers false, which ends the batch. Once used up it stays at the end, so
    // each executeNumbers call needs a new one.
    return [rowCount, fill = std::move(fill), row = qsizetype(0)](SqlNumber *values) mutable {
        if (row == rowCount)
            return false;
        fill(row++, values);
        return true;
    };
}

TEST_F(SqliteLocalDatabaseTest, NumberBatchBindsEachValueByItsKind)
{
    using Type = SqlNumber::Type;
    const SqlNumber rows[][2] = {
        {{Type::integer, 1, 0}, {Type::real, 0, 2.5}},
        {{Type::integer, 2, 0}, {Type::integer, qint64(1) << 53, 0}},
        {{Type::integer, 3, 0}, {Type::null, 0, 0}},
    };
    const auto fillFrom = [&](qsizetype row, SqlNumber *v) {
        v[0] = rows[row][0];
        v[1] = rows[row][1];
    };
    // The 2 is the number of values per row and matches the two placeholders; the answer is the
    // number of rows changed over the whole batch.
    EXPECT_EQ(_db->executeNumbers("INSERT INTO t (id, v) VALUES (?, ?)", 2, rowsOf(3, fillFrom)), 3);
    const SqlRows read = _db->rawQuery("SELECT v, typeof(v) AS kind FROM t ORDER BY id");
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].value("v"), QVariant(2.5));
    EXPECT_EQ(read[1].value("v"), QVariant(qint64(1) << 53));
    // 2^53 has to stay an integer in storage; going through a double would give the same number
    // but the kind "real".
    EXPECT_EQ(read[1].toString("kind"), QStringLiteral("integer"));
    EXPECT_TRUE(read[2].value("v").isNull());
    // A value the callback leaves alone binds as null, not as the row before.
    EXPECT_EQ(_db->executeNumbers("UPDATE t SET v = ? WHERE id = ?", 2,
                                 rowsOf(1, [](qsizetype, SqlNumber *v) { v[1] = {Type::integer, 1, 0}; })),
              1);
    EXPECT_TRUE(_db->rawQuery("SELECT v FROM t WHERE id = 1").value(0).value("v").isNull());

    // A failing row ends the batch with the statement's error; inside a
    // transaction nothing of it stays, and the statement stays usable.
    EXPECT_THROW(_db->transaction([&](LocalDatabase &tx) {
        // Row 0 takes the free id 10 and succeeds, row 1 asks for id 1, which exists, and fails.
        // The count of 3 afterwards shows that id 10 was rolled back as well.
        tx.executeNumbers("INSERT INTO t (id, v) VALUES (?, ?)", 2, rowsOf(2, [](qsizetype row, SqlNumber *v) {
            v[0] = {Type::integer, row == 0 ? 10 : 1, 0};
        }));
    }),
                 AppError);
    EXPECT_EQ(count(*_db), 3);
    // Type::other marks a value that is neither null nor a number, so there is nothing to bind and
    // the row is refused with an AppError.
    EXPECT_THROW(_db->executeNumbers("INSERT INTO t (id, v) VALUES (?, ?)", 2,
                                    rowsOf(1, [](qsizetype, SqlNumber *v) { v[0].type = Type::other; })),
                 AppError);
    EXPECT_THROW(_db->executeNumbers("INSERT INTO nothing VALUES (?)", 1, rowsOf(1, [](qsizetype, SqlNumber *) {})), AppError);
    // Rows 0 and 1 delete ids 1 and 2, one change each, so the answer is the sum 2 and only id 3
    // is left.
    EXPECT_EQ(_db->executeNumbers("DELETE FROM t WHERE id = ?", 1,
                                 rowsOf(2, [](qsizetype row, SqlNumber *v) { v[0] = {Type::integer, row + 1, 0}; })),
              2);
    EXPECT_EQ(count(*_db), 1);
}

// Rows of numbers written without variants keep their types; a value that
// is no number, a wrong value count and a failing row leave the statement
// usable and the transaction whole.
TEST_F(SqliteLocalDatabaseTest, NumberRowsAreWrittenWithTheirTypes)
{
    using Type = SqlNumber::Type;
    const SqlNumber rows[][2] = {
        {{Type::integer, 1, 0}, {Type::integer, qint64(1) << 53, 0}},
        {{Type::integer, 2, 0}, {Type::real, 0, 2.5}},
        {{Type::integer, 3, 0}, {Type::null, 0, 0}},
    };
    // next lives outside feed, so setting it back to 0 replays the same three rows in a later
    // call.
    size_t next = 0;
    const auto feed = [&](SqlNumber *v) {
        if (next >= std::size(rows))
            return false;
        v[0] = rows[next][0];
        v[1] = rows[next][1];
        ++next;
        return true;
    };
    EXPECT_EQ(_db->executeNumbers("INSERT INTO t (id, v) VALUES (?, ?)", 2, feed), 3);
    const SqlRows stored = _db->rawQuery("SELECT id, v, typeof(v) AS kind FROM t ORDER BY id");
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].value(1), QVariant(qint64(1) << 53));
    EXPECT_EQ(stored[1].toString("kind"), "real");
    EXPECT_EQ(stored[1].value(1).toDouble(), 2.5);
    EXPECT_TRUE(stored[2].isNull("v"));

    next = 0;
    // Announces one value per row for a statement with two placeholders; the mismatch has to be
    // reported instead of leaving the second one unbound.
    EXPECT_THROW(_db->executeNumbers("INSERT INTO t (id, v) VALUES (?, ?)", 1, feed), AppError) << "wrong count";
    EXPECT_THROW(_db->transaction([&](LocalDatabase &tx) {
        int n = 0;
        tx.executeNumbers("INSERT INTO t (id, v) VALUES (?, ?)", 2, [&](SqlNumber *v) {
            // First call: n is 0, id 10 with an integer. Second call: n is 1, id 11 with
            // Type::other, which is refused. Both calls return true, so it is the bad value that
            // ends the batch and not the end of the data.
            v[0] = {Type::integer, 10 + n, 0};
            v[1] = {n == 1 ? Type::other : Type::integer, 0, 0};
            return ++n <= 2;
        });
    }),
                 AppError);
    EXPECT_EQ(count(*_db), 3) << "the refused row took its transaction with it";
    // The refused call with the wrong count may have moved next, so it is set back explicitly. The
    // replay then begins with id 1, which is already taken, and fails on its first row, adding
    // nothing.
    next = 0;
    EXPECT_THROW(_db->executeNumbers("INSERT INTO t (id, v) VALUES (?, ?)", 2, feed), AppError) << "ids taken";
    // Answers true twice and false on the third call. The value written during that last call is
    // ignored: two rows are added and the total goes from 3 to 5.
    EXPECT_EQ(_db->executeNumbers("INSERT INTO t (v) VALUES (?)", 1, [n = 0](SqlNumber *v) mutable {
        v[0] = {SqlNumber::Type::integer, 7, 0};
        return ++n <= 2;
    }),
              2);
    EXPECT_EQ(count(*_db), 5);
}

TEST_F(SqliteLocalDatabaseTest, RowsAnswerByNameAndKeepColumnOrder)
{
    _db->rawInsert("INSERT INTO t (v, name) VALUES (7, 'a')");
    // Selects in another order than the table declares, so the checks on columnNames() and
    // values() prove that the order comes from the query.
    const SqlRows rows = _db->rawQuery("SELECT name, v, NULL AS empty_value FROM t");
    ASSERT_EQ(rows.size(), 1);
    const SqlRow &row = rows[0];
    EXPECT_EQ(row.columnNames(), QStringList({"name", "v", "empty_value"}));
    EXPECT_EQ(row.toString("name"), "a");
    EXPECT_EQ(row.toInt("v"), 7);
    // An optional keeps a stored NULL apart from a stored 0.
    EXPECT_EQ(row.toOptInt("empty_value"), std::nullopt);
    EXPECT_FALSE(row.contains("missing"));
    EXPECT_EQ(row.toInt("missing", -1), -1);
    EXPECT_EQ(row.toMap().value("v").toLongLong(), 7);
    EXPECT_EQ(row.values(), QVariantList({"a", qint64(7), QVariant()}));

    // A row built by hand (for fakes) reads missing values as null.
    const SqlRow own(QStringList{"a", "b"}, QVariantList{1});
    // The size follows the two column names although only one value was given.
    EXPECT_EQ(own.size(), 2);
    EXPECT_EQ(own.toInt("a"), 1);
    EXPECT_TRUE(own.isNull("b"));
}

TEST_F(SqliteLocalDatabaseTest, InsertUpdateDeleteAnswerIdsAndCounts)
{
    EXPECT_EQ(_db->rawInsert("INSERT INTO t (v) VALUES (1)"), 1);
    EXPECT_EQ(_db->rawInsert("INSERT INTO t (v) VALUES (?)", {2}), 2);
    // Turns the values 1 and 2 into 11 and 12; the answer counts the rows changed.
    EXPECT_EQ(_db->rawUpdate("UPDATE t SET v = v + 10"), 2);
    EXPECT_EQ(_db->rawUpdate("UPDATE t SET v = 0 WHERE id = ?", {99}), 0);
    // Only 12 is greater than 11, so one row goes and one stays; the batch of three then brings
    // the count to 4.
    EXPECT_EQ(_db->rawDelete("DELETE FROM t WHERE v > ?", {11}), 1);
    EXPECT_EQ(_db->executeBatch("INSERT INTO t (v) VALUES (?)", {{1}, {2}, {3}}), 3);
    EXPECT_EQ(count(*_db), 4);
}

TEST_F(SqliteLocalDatabaseTest, ErrorsNameTheStatementAndTheirKind)
{
    // The kinds checked: a broken constraint is Conflict, SQL that cannot be prepared is Io, and
    // too few or too many arguments are InvalidArgument.
    struct Case {
        const char *sql;
        QVariantList args;
        AppError::Kind kind;
    };
    // Puts 'x' in place first, so that the same insert in the first case violates the UNIQUE name.
    _db->execute("INSERT INTO t (name) VALUES ('x')");
    const Case cases[] = {
        {"INSERT INTO t (name) VALUES ('x')", {}, AppError::Kind::Conflict},
        {"SELECT * FROM missing_table", {}, AppError::Kind::Io},
        {"SELECT ?", {}, AppError::Kind::InvalidArgument},
        {"SELECT 1", {1}, AppError::Kind::InvalidArgument},
    };
    for (const Case &c : cases) {
        try {
            _db->rawQuery(c.sql, c.args);
            ADD_FAILURE() << c.sql;
        } catch (const AppError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.sql;
            // The statement is named for the log, never in the message.
            const QString named = e.fullText() + QLatin1Char('\n') + e.detail();
            EXPECT_TRUE(named.contains(QString::fromLatin1(c.sql))) << named.toStdString();
            // InvalidArgument messages are left out of this check; for the other kinds the SQL may
            // appear in the full text or the detail only.
            if (e.kind() != AppError::Kind::InvalidArgument) {
                EXPECT_FALSE(e.message().contains(QString::fromLatin1(c.sql))) << e.message().toStdString();
            }
        }
    }
    // The connection stays usable after failed statements.
    EXPECT_EQ(count(*_db), 1);
}

TEST_F(SqliteLocalDatabaseTest, ExecuteRunsAScriptOfSeveralStatements)
{
    // The line break after the last semicolon must not be taken for one more statement.
    _db->execute("INSERT INTO t (v) VALUES (1); INSERT INTO t (v) VALUES (2);\n");
    EXPECT_EQ(count(*_db), 2);
    // Arguments cannot be passed along with a script: two statements with one value are refused.
    EXPECT_THROW(_db->execute("INSERT INTO t (v) VALUES (?); SELECT 1", {1}), AppError);
}

TEST_F(SqliteLocalDatabaseTest, TransactionCommitsAndReturnsTheResult)
{
    // What the action returns becomes the result of transaction(): the second insert yields id 2,
    // and that reaches the caller after the commit.
    const qint64 id = _db->transaction([](LocalDatabase &tx) {
        EXPECT_FALSE(tx.isRoot());
        tx.execute("INSERT INTO t (v) VALUES (1)");
        return tx.rawInsert("INSERT INTO t (v) VALUES (2)");
    });
    EXPECT_EQ(id, 2);
    EXPECT_EQ(count(*_db), 2);
}

TEST_F(SqliteLocalDatabaseTest, FailingTransactionRollsBackAndRethrows)
{
    // The insert before the throw works, so a count of 0 can only come from the rollback.
    EXPECT_THROW(_db->transaction([](LocalDatabase &tx) {
        tx.execute("INSERT INTO t (v) VALUES (1)");
        throw AppError::state("stop");
    }),
                 AppError);
    EXPECT_EQ(count(*_db), 0);
    // A failing statement inside fails the whole transaction too.
    _db->execute("INSERT INTO t (name) VALUES ('x')");
    // The row 'x' was written before this transaction and stays; the insert of 1 inside it is
    // undone by the conflict after it, which leaves a count of 1.
    EXPECT_THROW(_db->transaction([](LocalDatabase &tx) {
        tx.execute("INSERT INTO t (v) VALUES (1)");
        tx.execute("INSERT INTO t (name) VALUES ('x')");
    }),
                 AppError);
    EXPECT_EQ(count(*_db), 1);
}

TEST_F(SqliteLocalDatabaseTest, TransactionViewRefusesNestingAndCannotClose)
{
    _db->transaction([&](LocalDatabase &tx) {
        try {
            // The refusal is caught inside the outer action, so the outer transaction goes on and
            // commits.
            tx.transaction([](LocalDatabase &) {});
            ADD_FAILURE() << "nested transaction accepted";
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("transaction() только на корневом соединении"));
            EXPECT_EQ(e.kind(), AppError::Kind::State);
        }
        // close() on the view has no effect: the insert after it still works, and the root
        // connection is open when the transaction ends.
        tx.close();
        tx.execute("INSERT INTO t (v) VALUES (1)");
    });
    EXPECT_TRUE(_db->isOpen());
    EXPECT_EQ(count(*_db), 1);
}

TEST_F(SqliteLocalDatabaseTest, ATransactionHoldsTheConnectionAgainstOtherThreads)
{
    std::atomic<bool> started = false;
    std::thread writer([&] {
        EXPECT_THROW(_db->transaction([&](LocalDatabase &tx) {
            tx.execute("INSERT INTO t (v) VALUES ('inside')");
            started = true;
            // Keeps the transaction open long enough for the main thread to reach its own insert
            // while the connection is held.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            throw AppError::state("rollback");
        }),
                     AppError);
    });
    // Goes on only once the other thread is inside its transaction; otherwise the outer insert
    // could run first and the test would show nothing about waiting.
    while (!started)
        std::this_thread::yield();
    // Waits for the other thread's transaction, so it is not rolled back with it.
    _db->execute("INSERT INTO t (v) VALUES ('outside')");
    writer.join();
    const SqlRows rows = _db->rawQuery("SELECT v FROM t");
    // One row means the insert from this thread ran after the rollback. Had it joined the open
    // transaction, it would have vanished together with 'inside'.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toString("v"), "outside");
}

TEST_F(SqliteLocalDatabaseTest, RunIfFreeRunsOnlyWhenNoOtherThreadHoldsTheConnection)
{
    // Answers whether the action ran, and checks that runIfFree reports the same. Each run adds a
    // row, so the later counts also tell how many runs there were.
    const auto runsOn = [](LocalDatabase &db) {
        bool ran = false;
        const bool answered = db.runIfFree([&] {
            ran = true;
            db.execute("INSERT INTO t (v) VALUES ('held')");
        });
        EXPECT_EQ(answered, ran);
        return ran;
    };
    EXPECT_TRUE(runsOn(*_db));
    // Inside its own transaction a thread runs it within that transaction;
    // the view handed to the action never does.
    _db->transaction([&](LocalDatabase &tx) {
        // The thread already holds the connection here, so the call through the root must neither
        // block nor be refused. With the run before the transaction that makes two rows.
        EXPECT_TRUE(runsOn(*_db));
        EXPECT_FALSE(runsOn(tx));
    });
    EXPECT_EQ(count(*_db), 2);

    // Held by another thread's transaction: refused at once, not waited for.
    std::promise<void> holding, release;
    std::thread holder([&] {
        _db->transaction([&](LocalDatabase &tx) {
            tx.execute("INSERT INTO t (v) VALUES ('other')");
            holding.set_value();
            // Keeps the transaction open until the main thread has its answer. The two promises
            // fix the order without relying on sleeps.
            release.get_future().wait();
        });
    });
    holding.get_future().wait();
    std::optional<bool> answer;
    std::thread asker([&] { answer = runsOn(*_db); });
    // Joined before release is set: if runIfFree waited for the holder, this join would never
    // return.
    asker.join();
    release.set_value();
    holder.join();
    // The optional would be empty if asker had not stored an answer, and an empty optional does
    // not equal false.
    EXPECT_EQ(answer, false);
    EXPECT_EQ(count(*_db), 3);
}

TEST_F(SqliteLocalDatabaseTest, SingleInstanceSharesOneConnectionPerPath)
{
    auto a = open(true);
    auto b = open(true);
    auto c = open(false);
    EXPECT_EQ(a->connection(), b->connection());
    EXPECT_NE(a->connection(), c->connection());
    // a and b stand for one connection, so closing either closes both; c has its own and stays
    // open.
    a->close();
    EXPECT_FALSE(b->isOpen());
    EXPECT_TRUE(c->isOpen());
    auto d = open(true);
    EXPECT_TRUE(d->isOpen());
    // A closed connection is not handed out again: the next shared open on the path makes a new
    // one.
    EXPECT_NE(d->connection(), a->connection());
    c->close();
    d->close();
}

TEST_F(SqliteLocalDatabaseTest, ClosedConnectionRefusesStatements)
{
    auto other = open(false);
    other->close();
    // Closing twice is allowed and does nothing more.
    other->close();
    EXPECT_FALSE(other->isOpen());
    EXPECT_THROW(other->rawQuery("SELECT 1"), AppError);
}

TEST_F(SqliteLocalDatabaseTest, DeleteDatabaseClosesTheSharedConnectionAndRemovesTheFiles)
{
    const QString path = _dir.filePath("gone.db");
    SqliteOpenOptions options;
    options.singleInstance = true;
    auto db = SqliteLocalDatabase::open(path, options);
    // WAL mode makes SQLite keep -wal and -shm files beside the database, so there is something to
    // remove besides the main file.
    db->execute("PRAGMA journal_mode = WAL");
    db->execute("CREATE TABLE x (a)");
    // Created by hand, since a database in WAL mode does not write a rollback journal of its own.
    QFile(path + "-journal").open(QIODevice::WriteOnly);
    // Called while db is still open; the shared connection is found by its path and closed.
    SqliteConnection::deleteDatabase(path);
    EXPECT_FALSE(db->isOpen());
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFile::exists(path + suffix)) << suffix;
}

TEST_F(SqliteLocalDatabaseTest, BackupCopiesTheWholeDatabase)
{
    _db->executeBatch("INSERT INTO t (v) VALUES (?)", {{1}, {2}});
    const QString target = _dir.filePath("copy.db");
    _db->backupTo(target);
    auto copy = SqliteLocalDatabase::open(target, {});
    EXPECT_EQ(count(*copy), 2);
    copy->close();
    // The target exists by now, and a backup onto an existing file is refused.
    EXPECT_THROW(_db->backupTo(target), AppError);
}

TEST_F(SqliteLocalDatabaseTest, OpenRunsCallbacksAndSetsTheVersion)
{
    QStringList calls;
    SqliteOpenOptions options;
    options.version = 3;
    options.onConfigure = [&](LocalDatabase &) { calls << "configure"; };
    // onCreate receives a transaction view, not the root, so nothing in it can start a transaction
    // of its own.
    options.onCreate = [&](LocalDatabase &db, int v) {
        calls << QStringLiteral("create %1").arg(v);
        EXPECT_FALSE(db.isRoot());
    };
    options.onUpgrade = [&](LocalDatabase &, int from, int to) { calls << QStringLiteral("upgrade %1 %2").arg(from).arg(to); };
    options.onOpen = [&](LocalDatabase &) { calls << "open"; };
    const QString path = _dir.filePath("v.db");
    // First open of a new file: configure, create 3, open. The second, with version 5, upgrades
    // from 3 to 5. The third asks for 4 while the file is at 5, so neither create nor upgrade
    // runs.
    SqliteLocalDatabase::open(path, options)->close();
    options.version = 5;
    SqliteLocalDatabase::open(path, options)->close();
    options.version = 4;
    auto db = SqliteLocalDatabase::open(path, options);
    EXPECT_EQ(calls, QStringList({"configure", "create 3", "open", "configure", "upgrade 3 5", "open", "configure", "open"}));
    // A later version is left as it is.
    EXPECT_EQ(db->rawQuery("PRAGMA user_version").value(0).value(0).toInt(), 5);
    db->close();

    // An error thrown in a callback makes open() itself fail, so the caller gets no database.
    options.onConfigure = [](LocalDatabase &) { throw AppError::state("configure failed"); };
    EXPECT_THROW(SqliteLocalDatabase::open(path, options), AppError);
}

} // namespace

// A start-up that cannot open a year's file says which file and why in
// words; SQLite's own text is kept for the log.
TEST(SqliteOpenFailureTest, NamesTheFileAndTheReason)
{
    initSqliteForPlatform();
    QTemporaryDir dir;
    const QString path = dir.filePath("main.db");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' have no SQLite header, which SQLite reports as "file is not a
        // database". The inner block closes the file, so the bytes are on disk before the open.
        f.write(QByteArray(8192, 'x'));
    }
    SqliteOpenOptions options;
    options.version = 25;
    try {
        SqliteLocalDatabase::open(path, options);
        FAIL() << "opened";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл %1 повреждён или не является базой данных программы").arg(path));
        EXPECT_TRUE(e.detail().contains(QStringLiteral("file is not a database"))) << e.detail().toStdString();
    }
    // A failure of the program's own (a migration refusing) keeps its words.
    QFile::remove(path);
    // onCreate runs for a new file only, which is why the broken one is removed first. The version
    // set above still applies.
    options.onCreate = [](LocalDatabase &, int) { throw AppError::state(QStringLiteral("Схема не создана")); };
    try {
        SqliteLocalDatabase::open(path, options);
        FAIL() << "opened";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Схема не создана"));
    }
}
