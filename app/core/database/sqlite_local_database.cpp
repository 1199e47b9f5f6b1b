/*
 * Puts a mutex-guarded database interface over one shared SqliteConnection. Statement calls first
 * check that the object is still usable, then hold the connection's mutex while the connection
 * does the work. An object is either the root, which may close, back up and start transactions, or
 * a view handed to a transaction body. Both use the same connection, so a root call made by the
 * body's own thread joins the open transaction, while other threads wait at the mutex until it
 * ends.
 */
#include "core/database/sqlite_local_database.h"

#include "core/utils/app_error.h"

#include <sqlite3.h>

#include <exception>

SqliteLocalDatabase::SqliteLocalDatabase(std::shared_ptr<SqliteConnection> executor, bool root)
    : _executor(std::move(executor)), _root(root)
{
}

std::shared_ptr<SqliteLocalDatabase> SqliteLocalDatabase::fromDatabase(std::shared_ptr<SqliteConnection> connection)
{
    return std::make_shared<SqliteLocalDatabase>(std::move(connection), true);
}

std::shared_ptr<SqliteLocalDatabase> SqliteLocalDatabase::open(const QString &path, const SqliteOpenOptions &options)
{
    return fromDatabase(SqliteConnection::open(path, options));
}

// Guards a view whose transaction is over: without it, a late statement would run outside the
// transaction it was meant for. The root never has its flag cleared here, so it passes.
void SqliteLocalDatabase::ensureUsable() const
{
    if (!_active)
        throw AppError::state(QStringLiteral("Транзакция уже завершена"));
}

void SqliteLocalDatabase::execute(const QString &sql, const QVariantList &args)
{
    ensureUsable();
    std::lock_guard lock(_executor->mutex());
    _executor->execute(sql, args);
}

SqlRows SqliteLocalDatabase::rawQuery(const QString &sql, const QVariantList &args)
{
    ensureUsable();
    std::lock_guard lock(_executor->mutex());
    return _executor->query(sql, args);
}

void SqliteLocalDatabase::queryChunks(const QString &sql, const QVariantList &args, qsizetype chunkSize,
                                      const std::function<void(const SqlRows &)> &onChunk)
{
    ensureUsable();
    // Held until the last chunk is delivered, so a slow callback keeps other threads off the
    // connection. The mutex is recursive, so the callback itself may use this database.
    std::lock_guard lock(_executor->mutex());
    _executor->queryChunks(sql, args, chunkSize, onChunk);
}

void SqliteLocalDatabase::queryNumbers(const QString &sql, const QVariantList &args,
                                       const std::function<void(const SqlNumber *values, int count)> &onRow)
{
    ensureUsable();
    std::lock_guard lock(_executor->mutex());
    _executor->queryNumbers(sql, args, onRow);
}

qint64 SqliteLocalDatabase::rawInsert(const QString &sql, const QVariantList &args)
{
    ensureUsable();
    std::lock_guard lock(_executor->mutex());
    return _executor->insert(sql, args);
}

qint64 SqliteLocalDatabase::rawUpdate(const QString &sql, const QVariantList &args)
{
    ensureUsable();
    std::lock_guard lock(_executor->mutex());
    return _executor->update(sql, args);
}

qint64 SqliteLocalDatabase::rawDelete(const QString &sql, const QVariantList &args)
{
    ensureUsable();
    std::lock_guard lock(_executor->mutex());
    return _executor->update(sql, args);
}

qint64 SqliteLocalDatabase::executeBatch(const QString &sql, const QList<QVariantList> &argLists)
{
    ensureUsable();
    std::lock_guard lock(_executor->mutex());
    return _executor->batch(sql, argLists);
}

qint64 SqliteLocalDatabase::executeNumbers(const QString &sql, int count,
                                           const std::function<bool(SqlNumber *values)> &next)
{
    ensureUsable();
    std::lock_guard lock(_executor->mutex());
    return _executor->batchNumbers(sql, count, next);
}

bool SqliteLocalDatabase::runIfFree(const std::function<void()> &action)
{
    // An engine built without its locks must never run on two threads at
    // once, even on two connections: then every read stays on its caller.
    if (!_root || sqlite3_threadsafe() == 0)
        return false;
    // Fails only when another thread owns the connection: the mutex is
    // recursive, so a thread inside its own transaction runs the action
    // within it, as any call of its would.
    std::unique_lock lock(_executor->mutex(), std::try_to_lock);
    // False means the action has not run at all, so the caller still has the work to do.
    if (!lock.owns_lock())
        return false;
    action();
    return true;
}

void SqliteLocalDatabase::close()
{
    // A view leaves the connection alone without an error, unlike backupTo and transactions, which
    // throw when called on one.
    if (!_root)
        return;
    std::lock_guard lock(_executor->mutex());
    _executor->close();
}

bool SqliteLocalDatabase::isOpen() const
{
    return _active && _executor->isOpen();
}

QString SqliteLocalDatabase::path() const
{
    return _executor->path();
}

void SqliteLocalDatabase::backupTo(const QString &targetPath)
{
    if (!_root)
        throw AppError::state(QStringLiteral("backupTo() только на корневом соединении"));
    std::lock_guard lock(_executor->mutex());
    _executor->backupTo(targetPath);
}

void SqliteLocalDatabase::runTransaction(const std::function<void(LocalDatabase &)> &body)
{
    // IMMEDIATE takes SQLite's write lock at the start, so a competing writer shows up before the
    // body has done any work.
    runTransactionWith("BEGIN IMMEDIATE", body);
}

void SqliteLocalDatabase::runTransactionWith(const char *beginSql, const std::function<void(LocalDatabase &)> &body)
{
    if (!_root)
        throw AppError::state(QStringLiteral("transaction() только на корневом соединении"));
    // The whole action holds the connection: other threads wait for its end.
    std::lock_guard lock(_executor->mutex());
    // Stays outside the try: if BEGIN fails, as it does inside an already open transaction, no
    // ROLLBACK is sent that would undo the outer one.
    _executor->execute(QString::fromLatin1(beginSql), {});
    // Lives on this stack frame, so the body must not keep the reference after it returns.
    SqliteLocalDatabase view(_executor, false);
    try {
        body(view);
        view._active = false;
        // Inside the try because a failed COMMIT can leave the transaction open; the handler then
        // rolls it back.
        _executor->execute(QStringLiteral("COMMIT"), {});
    } catch (...) {
        view._active = false;
        const std::exception_ptr failure = std::current_exception();
        try {
            // The body can have closed the connection through the root, since the recursive mutex
            // admits its own thread.
            if (_executor->isOpen())
                _executor->execute(QStringLiteral("ROLLBACK"), {});
        } catch (...) {
            // SQLite may already have rolled back (after SQLITE_FULL, for
            // instance); the action's own error is the one to report.
        }
        std::rethrow_exception(failure);
    }
}
