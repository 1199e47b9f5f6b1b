#pragma once

#include "core/database/sql_row.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class AppError;
class LocalDatabase;

// How a file is opened by the access layer. Callbacks get the database being
// opened; create and upgrade run inside the one exclusive version transaction.
struct SqliteOpenOptions {
    // Schema version to reach; none = no version check at all.
    std::optional<int> version;
    // Hand out the connection already open for the same path.
    bool singleInstance = false;
    // Runs at every open, before the version check (pragmas).
    std::function<void(LocalDatabase &)> onConfigure;
    // Stored version 0: build the schema of `version`.
    std::function<void(LocalDatabase &, int version)> onCreate;
    // Stored version below `version`.
    std::function<void(LocalDatabase &, int oldVersion, int newVersion)> onUpgrade;
    // Stored version above `version`; nothing runs when unset.
    std::function<void(LocalDatabase &, int oldVersion, int newVersion)> onDowngrade;
    // Runs at every open after the version check.
    std::function<void(LocalDatabase &)> onOpen;
};

// The SQLite access layer: one sqlite3 connection, its statement cache and the
// mutex that keeps its use to one thread at a time. A connection is shared by
// the root and the transaction views that LocalDatabase hands out.
class SqliteConnection {
public:
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // Opens (or creates) the file; ":memory:" opens an in-memory database.
    // On any failure the file is closed again and the error thrown.
    static std::shared_ptr<SqliteConnection> open(const QString &path, const SqliteOpenOptions &options);
    // Closes the shared connection kept for the path, if any, then deletes
    // the file and its -wal, -shm and -journal side files.
    static void deleteDatabase(const QString &path);

    const QString &path() const { return _path; }
    bool isOpen() const;
    // Takes the connection's mutex itself, as backupTo does.
    void close();

    // Statement execution; callers hold mutex() (SqliteLocalDatabase does).
    void execute(const QString &sql, const QVariantList &args);
    SqlRows query(const QString &sql, const QVariantList &args);
    // The rows of a query handed over in chunks of at most chunkSize, so a
    // large result never lies in memory whole. The callback must not run
    // the same statement text on this connection.
    void queryChunks(const QString &sql, const QVariantList &args, qsizetype chunkSize,
                     const std::function<void(const SqlRows &)> &onChunk);
    // The rows read as numbers without variants (LocalDatabase::queryNumbers).
    void queryNumbers(const QString &sql, const QVariantList &args,
                      const std::function<void(const SqlNumber *values, int count)> &onRow);
    qint64 insert(const QString &sql, const QVariantList &args);
    qint64 update(const QString &sql, const QVariantList &args);
    qint64 batch(const QString &sql, const QList<QVariantList> &argLists);
    // One statement run for each row of numbers next hands out
    // (LocalDatabase::executeNumbers).
    qint64 batchNumbers(const QString &sql, int count, const std::function<bool(SqlNumber *values)> &next);

    // Copies the whole database into a new file through SQLite's backup API.
    void backupTo(const QString &targetPath);

    // Why the confinement of setMainDatabaseOnly refused a statement.
    struct ScriptRefusal {
        enum class Reason {
            none,
            outsideMainDatabase,
            closedTable,
            schemaObject,
            engineTable,
            engineFunction,
            // A rename or drop of what a closed table's definition names.
            closedDefinition,
            // An expression the program's statements would evaluate later.
            laterExpression,
            // The planner's statistics of a closed table.
            closedStatistics,
        };
        Reason reason = Reason::none;
        // The closed table, the engine's table or the function named; for
        // laterExpression the table given the expression.
        QString table;
    };

    // While on, statements prepared on this connection may touch only its
    // main database: ATTACH, DETACH, PRAGMA, transaction control (the
    // caller owns the transaction) and anything naming another schema (temp
    // included) are refused. The closed tables (compared case-insensitively)
    // can be neither read nor written, altered, indexed or dropped; with any
    // closed table, triggers, views and virtual tables can be neither made
    // nor dropped either, since they would run later outside the
    // confinement. With any closed table, the engine's own tables and
    // functions that show the process, the connection or the file's raw
    // pages (statement texts, memory addresses, page contents, pragmas)
    // are refused as well, and so are: a rename or drop of a table or
    // column that a closed table's foreign keys or triggers name; the
    // planner's statistics rows of a closed table or its indexes; CHECK
    // constraints, generated columns, DEFAULT values that are not plain
    // values, expression and partial indexes, which the program's own
    // statements would evaluate later (see ScriptSchemaWatch; a statement
    // that did such a thing fails after it ran, so the caller's transaction
    // must roll back). sqlite_sequence may be closed: the engine still keeps
    // it for an insert, and for a DROP or ALTER of an open table. Every
    // form of ALTER TABLE runs, with the engine's own work inside it. For
    // scripts from outside, inside a transaction of the caller; the caller
    // holds mutex() for the whole time it is on.
    void setMainDatabaseOnly(bool on, const QStringList &closedTables = {});
    // The first refusal since the confinement was last switched on.
    ScriptRefusal lastScriptRefusal() const;

    // The engine's result code that a failed statement's error carries in
    // its message ("Ошибка SQLite (код N): …"); none for any other error.
    static std::optional<int> resultCodeOf(const AppError &error);

    // Until the deadline passes, statements run as usual; past it, the one
    // running is cut off with SQLITE_INTERRUPT (which, for a write, rolls
    // back the open transaction). None: no deadline. The caller holds
    // mutex() for the whole time it is set.
    void setWorkDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Whether the deadline last set has cut a statement off.
    bool workDeadlineReached() const { return _deadlineReached; }

    std::recursive_mutex &mutex() { return _mutex; }
    sqlite3 *handle() const { return _db; }

private:
    explicit SqliteConnection(QString path);
    static std::shared_ptr<SqliteConnection> openOnce(const QString &path, const QString &key,
                                                      const SqliteOpenOptions &options);

    sqlite3_stmt *prepareCached(const QString &sql);
    // The cached statement of one SQL statement (nullptr for blank text);
    // several statements are refused with the given text.
    sqlite3_stmt *prepareSingle(const QString &sql, const QString &severalStatements);
    void bindAll(sqlite3_stmt *stmt, const QVariantList &args, const QString &sql);
    // Steps to the end; returns rows only when wanted.
    void stepAll(sqlite3_stmt *stmt, const QString &sql, SqlRows *rows,
                 const std::function<void(const SqlRows &)> *chunk = nullptr, qsizetype chunkSize = 0);
    void runScript(const QString &sql);
    // Before a statement is prepared or run again: what the confinement
    // learnt of the statement before it no longer holds.
    void beginStatement();
    // After a statement ran to its end under a confinement with closed
    // tables: refuses what it changed that it may not have.
    void afterConfinedStatement(const QString &sql);
    // One statement of the confinement's own, never cached, unchecked.
    void inspectRows(const char *sql, const QStringList &args, const std::function<void(sqlite3_stmt *)> &onRow);
    [[noreturn]] void fail(int rc, const QString &sql) const;
    void finalizeAll();

    QString _path;
    sqlite3 *_db = nullptr;
    std::recursive_mutex _mutex;
    QHash<QString, sqlite3_stmt *> _cache;
    bool _shared = false;
    struct Confinement;
    static int authorizeConfined(void *confinement, int action, const char *arg1, const char *arg2,
                                 const char *schema, const char *trigger);
    std::unique_ptr<Confinement> _confinement;
    static int checkDeadline(void *connection);
    std::chrono::steady_clock::time_point _deadline;
    bool _deadlineReached = false;
};
