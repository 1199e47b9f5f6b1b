/*
 * Removes a database file and its side files, treating a file that carries a lock as busy instead
 * of unlinking it under its holder. One attempt looks for a lock first and unlinks second; the
 * retry loop repeats it with growing waits and ends in a State error if the file stays busy, while
 * other unlink failures leave at once as Io errors. The callers steer by that kind: a reset
 * answers State by emptying the database in place, and side-file cleanup logs it and goes on.
 */
#include "shared/services/storage/sqlite_file_deletion.h"

#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "core/database/sqlite_connection.h"
#include "core/database/sqlite_local_database.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString kTag = QStringLiteral("SqliteFile");

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool pathExists(const QByteArray &native)
{
    // lstat looks at the link itself, so a dangling symlink still counts as present and is
    // unlinked like a file.
    struct stat st;
    return ::lstat(native.constData(), &st) == 0;
}

QString lockedFileMessage(const QString &fileName, const QString &error)
{
    return QStringLiteral("Не удалось удалить «%1»: файл занят другим процессом. Закройте другие копии Орванта и повторите. %2")
        .arg(fileName, error);
}

enum class DeleteOutcome { Deleted, InUse };

// One deletion attempt; throws for failures that a retry cannot mend.
DeleteOutcome tryDelete(const QString &path, QString &inUseReason)
{
    // Asked before unlink, which would succeed on a held file and so could not report it as busy.
    if (isFileLocked(path)) {
        inUseReason = QStringLiteral("файл заблокирован другим соединением");
        return DeleteOutcome::InUse;
    }
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) == 0)
        return DeleteOutcome::Deleted;
    // Copied at once: later library calls may overwrite errno.
    const int err = errno;
    // Someone else removed the file between the check and the unlink; the goal is reached all the
    // same.
    if (err == ENOENT)
        return DeleteOutcome::Deleted;
    if (err == EACCES || err == EPERM || err == EBUSY) {
        inUseReason = errnoText(err);
        return DeleteOutcome::InUse;
    }
    throw AppError::io(QStringLiteral("Не удалось удалить «%1»: %2").arg(QFileInfo(path).fileName(), errnoText(err)));
}

} // namespace

void sleepMilliseconds(int milliseconds)
{
    // The cast turns a negative number into an enormous sleep, so the argument must not be
    // negative; the retry loop passes 100 and up.
    QThread::msleep(ulong(milliseconds));
}

QStringList sqliteDatabaseRelatedPaths(const QString &databasePath)
{
    // The database must stay first: the side-file cleanup drops it with mid(1).
    return {databasePath, databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm"),
            databasePath + QStringLiteral("-journal")};
}

bool isFileLocked(const QString &path)
{
    // The kernel's lock table is read rather than probed with fcntl: a probe
    // needs a descriptor of the file, and closing any descriptor drops every
    // POSIX lock this process holds on it, SQLite's own included.
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // A missing path or a symlink is reported as not locked; unlink would take the link, not the
    // file behind it.
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Builds the file's identity as /proc/locks prints it: device major and minor in hex, padded
    // to two digits, then the inode in decimal. Device 8:1 with inode 1234 gives "08:01:1234";
    // major 259 gives "103".
    const QByteArray id = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' + QByteArray::number(quint64(st.st_ino));
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // simplified() folds the padding between columns, so splitting leaves no empty fields.
        // Every field is compared because a waiting lock's line has an extra "->" that shifts the
        // columns; whole fields are matched, so inode 1234 is not found in 12345.
        const QList<QByteArray> fields = line.simplified().split(' ');
        for (const QByteArray &field : fields)
            if (field == id)
                return true;
    }
    return false;
}

void deleteFileRetryingIfLocked(const QString &path, int attempts, const RetryWait &wait)
{
    if (!pathExists(QFile::encodeName(path)))
        return;
    const QString fileName = QFileInfo(path).fileName();
    QString lastError;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (tryDelete(path, lastError) == DeleteOutcome::Deleted)
            return;
        AppLogger::instance().warning(QStringLiteral("Файл занят, повтор удаления %1 (попытка %2/%3): %4")
                                          .arg(fileName)
                                          .arg(attempt)
                                          .arg(attempts)
                                          .arg(lastError),
                                      kTag);
        // Three attempts wait 100, 200 and 300 ms, 600 ms in all before the error. With attempts
        // below 1 the loop is skipped and an existing file gives the error straight away, with an
        // empty reason.
        wait(attempt * 100);
    }
    throw AppError::state(lockedFileMessage(fileName, lastError));
}

void deleteSqliteDatabaseFiles(const QString &databasePath, const RetryWait &wait)
{
    // The database goes first and an error ends the loop, so a busy database keeps the -wal and
    // -shm its holder is still working with.
    for (const QString &path : sqliteDatabaseRelatedPaths(databasePath))
        deleteFileRetryingIfLocked(path, 3, wait);
}

void deleteSqliteSidecarsIfPresent(const QString &databasePath, const RetryWait &wait)
{
    const QStringList paths = sqliteDatabaseRelatedPaths(databasePath).mid(1);
    for (const QString &path : paths) {
        try {
            deleteFileRetryingIfLocked(path, 2, wait);
        } catch (const AppError &e) {
            // Being in use is tolerated; another kind of failure leaves here and the remaining
            // side files are not tried.
            if (e.kind() != AppError::Kind::State)
                throw;
            AppLogger::instance().warning(e.message(), kTag);
        }
    }
}

void wipeSqliteDatabaseContents(const QString &databasePath)
{
    // Its own connection, never the shared one: whoever holds the file keeps
    // theirs, and this one is closed whatever happens below.
    auto db = SqliteLocalDatabase::open(databasePath, SqliteOpenOptions{});
    try {
        // Lets a statement wait up to 15 seconds for another connection's lock instead of failing
        // as busy right away.
        db->execute(QStringLiteral("PRAGMA busy_timeout = 15000"));
        db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Tables named sqlite_… are SQLite's own and refuse to be dropped.
        const SqlRows rows = db->rawQuery(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        for (const SqlRow &row : rows) {
            QString name = row.value(QStringLiteral("name")).toString();
            if (name.isEmpty())
                continue;
            // A quote inside a quoted identifier is written twice: a"b becomes "a""b".
            name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            db->execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(name));
        }
        // 0 is what a new SQLite file carries, so a schema version check sees a fresh database.
        db->execute(QStringLiteral("PRAGMA user_version = 0"));
    } catch (...) {
        db->close();
        throw;
    }
    db->close();
}

void resetSqliteDatabaseFile(const QString &databasePath, const RetryWait &wait)
{
    const QString fileName = QFileInfo(databasePath).fileName();
    // The access layer unlinks without asking; on Linux that would succeed
    // under a live connection, so it is only asked while nobody holds the file.
    if (QFileInfo::exists(databasePath) && !isFileLocked(databasePath)) {
        try {
            SqliteConnection::deleteDatabase(databasePath);
        } catch (const std::exception &e) {
            // Logged and not passed on, because the retrying deletion below takes over if the file
            // is still there.
            AppLogger::instance().warning(
                QStringLiteral("Не удалось удалить базу %1 через слой доступа: %2").arg(fileName, exceptionText(e)), kTag);
        }
    }
    if (QFileInfo::exists(databasePath)) {
        try {
            deleteSqliteDatabaseFiles(databasePath, wait);
        } catch (const AppError &e) {
            if (e.kind() != AppError::Kind::State)
                throw;
            AppLogger::instance().warning(
                QStringLiteral("Файл %1 занят — очищаем содержимое без удаления: %2").arg(fileName, e.message()), kTag);
            wipeSqliteDatabaseContents(databasePath);
        }
        // The file was emptied, not deleted, so its side files are still part of a live database;
        // removing the -wal could lose the wipe itself.
        if (QFileInfo::exists(databasePath))
            return;
    }
    // With the database gone, a leftover journal or -wal could be applied to a new database
    // created under the same name.
    deleteSqliteSidecarsIfPresent(databasePath, wait);
}
