#pragma once

#include "core/database/local_database.h"
#include "core/database/sqlite_connection.h"

#include <memory>

// LocalDatabase over the SQLite access layer: either a root connection or
// the view of a running transaction (no root; valid only inside its action).
class SqliteLocalDatabase : public LocalDatabase {
public:
    // A root connection over an open access-layer connection.
    static std::shared_ptr<SqliteLocalDatabase> fromDatabase(std::shared_ptr<SqliteConnection> connection);
    // Opens a file through the access layer and wraps it as a root.
    static std::shared_ptr<SqliteLocalDatabase> open(const QString &path, const SqliteOpenOptions &options);

    void execute(const QString &sql, const QVariantList &args = {}) override;
    SqlRows rawQuery(const QString &sql, const QVariantList &args = {}) override;
    void queryChunks(const QString &sql, const QVariantList &args, qsizetype chunkSize,
                     const std::function<void(const SqlRows &)> &onChunk) override;
    void queryNumbers(const QString &sql, const QVariantList &args,
                      const std::function<void(const SqlNumber *values, int count)> &onRow) override;
    qint64 rawInsert(const QString &sql, const QVariantList &args = {}) override;
    qint64 rawUpdate(const QString &sql, const QVariantList &args = {}) override;
    qint64 rawDelete(const QString &sql, const QVariantList &args = {}) override;
    qint64 executeBatch(const QString &sql, const QList<QVariantList> &argLists) override;
    qint64 executeNumbers(const QString &sql, int count, const std::function<bool(SqlNumber *values)> &next) override;
    bool runIfFree(const std::function<void()> &action) override;
    void close() override;
    bool isRoot() const override { return _root; }
    bool isOpen() const override;
    QString path() const override;

    // Copies the database into a new file (SQLite backup API); the target
    // must not exist. Only on a root connection.
    void backupTo(const QString &targetPath);

    const std::shared_ptr<SqliteConnection> &connection() const { return _executor; }

    // Runs body inside a transaction started with the given BEGIN statement
    // on this root; used by the access layer for its exclusive version change.
    void runTransactionWith(const char *beginSql, const std::function<void(LocalDatabase &)> &body);

    SqliteLocalDatabase(std::shared_ptr<SqliteConnection> executor, bool root);

protected:
    void runTransaction(const std::function<void(LocalDatabase &)> &body) override;

private:
    void ensureUsable() const;

    std::shared_ptr<SqliteConnection> _executor;
    bool _root;
    // A transaction view is switched off when its action ends.
    bool _active = true;
};
