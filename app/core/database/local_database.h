#pragma once

#include "core/database/sql_row.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// The one way repositories reach SQL. Every call is synchronous and throws
// AppError on failure; UI code runs them on a worker thread. SQL texts use
// `?` placeholders; arguments are null (an invalid QVariant), integers,
// reals, QString or QByteArray (bool binds as 0/1).
//
// A root connection may be used from several threads, one call at a time (it
// holds a mutex per connection); a transaction keeps that mutex for its whole
// action, so other threads wait until it ends.
class LocalDatabase {
public:
    virtual ~LocalDatabase() = default;

    // DDL, PRAGMA and other statements whose rows are not needed. A text of
    // several statements runs them in order (then without arguments).
    virtual void execute(const QString &sql, const QVariantList &args = {}) = 0;
    virtual SqlRows rawQuery(const QString &sql, const QVariantList &args = {}) = 0;
    // The rows of a query in chunks of at most chunkSize rows, for results
    // too large to hold whole. The callback must not run the same statement
    // text on this database.
    virtual void queryChunks(const QString &sql, const QVariantList &args, qsizetype /*chunkSize*/,
                             const std::function<void(const SqlRows &)> &onChunk)
    {
        onChunk(rawQuery(sql, args));
    }
    // The rows of a query read as numbers, one row at a time, with no
    // variant, column name or row copy: for results of thousands of numeric
    // rows read often (the cells of a table); a text or blob comes as its
    // bytes. values holds count entries, valid during the call only. The
    // callback must not run statements on this database.
    virtual void queryNumbers(const QString &sql, const QVariantList &args,
                              const std::function<void(const SqlNumber *values, int count)> &onRow) = 0;
    // Id of the inserted row.
    virtual qint64 rawInsert(const QString &sql, const QVariantList &args = {}) = 0;
    // Number of rows changed.
    virtual qint64 rawUpdate(const QString &sql, const QVariantList &args = {}) = 0;
    // Number of rows deleted.
    virtual qint64 rawDelete(const QString &sql, const QVariantList &args = {}) = 0;
    // Runs one statement once per argument list (prepared once); returns the
    // total number of rows changed. Not a transaction of its own: wrap it in
    // transaction() when all or nothing must hold.
    virtual qint64 executeBatch(const QString &sql, const QList<QVariantList> &argLists) = 0;
    // The same for rows of numbers (and nulls) with no variant per value:
    // next fills count values for one more run of the statement, or answers
    // false when there are no more rows. A value of type other is refused.
    // For bulk writes of numeric rows; not a transaction of its own.
    virtual qint64 executeNumbers(const QString &sql, int count, const std::function<bool(SqlNumber *values)> &next) = 0;

    // Runs the action inside one transaction of this root connection and
    // returns its result: commits when the action returns, rolls back and
    // rethrows when it throws. The action must run its statements on the
    // LocalDatabase it is given. On a transaction view this throws the state
    // error "transaction() только на корневом соединении".
    template <typename F>
    auto transaction(F &&action) -> std::invoke_result_t<F, LocalDatabase &>;

    // Runs action on the calling thread with this root connection held for
    // the whole action, unless another thread holds it at this moment (in a
    // call or a transaction): then answers false without running it, as on
    // a transaction view. It never waits, so a read started on a thread of
    // its own beside its caller's work cannot wait for a connection that
    // caller holds while the caller waits for the read. The action may run
    // any call on this database.
    virtual bool runIfFree(const std::function<void()> & /*action*/) { return false; }

    // Closes a root connection; does nothing on a transaction view.
    virtual void close() = 0;
    // False for the view handed to a transaction's action.
    virtual bool isRoot() const = 0;
    virtual bool isOpen() const = 0;
    // The file of the database ("" for an in-memory one).
    virtual QString path() const = 0;

protected:
    virtual void runTransaction(const std::function<void(LocalDatabase &)> &body) = 0;
};

template <typename F>
auto LocalDatabase::transaction(F &&action) -> std::invoke_result_t<F, LocalDatabase &>
{
    using R = std::invoke_result_t<F, LocalDatabase &>;
    if constexpr (std::is_void_v<R>) {
        runTransaction([&](LocalDatabase &tx) { std::forward<F>(action)(tx); });
    } else {
        std::optional<R> result;
        runTransaction([&](LocalDatabase &tx) { result.emplace(std::forward<F>(action)(tx)); });
        return std::move(*result);
    }
}
