#include "shared/services/storage/sqlite_file_deletion.h"

#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTag = QStringLiteral("SqliteFile");

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool pathExists(const QByteArray &native)
{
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
    if (isFileLocked(path)) {
        inUseReason = QStringLiteral("файл заблокирован другим соединением");
        return DeleteOutcome::InUse;
    }
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) == 0)
        return DeleteOutcome::Deleted;
    const int err = errno;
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
    QThread::msleep(ulong(milliseconds));
}

QStringList sqliteDatabaseRelatedPaths(const QString &databasePath)
{
    return {databasePath, databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm"),
            databasePath + QStringLiteral("-journal")};
}

bool isFileLocked(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // An open-file-description probe also sees the classic POSIX locks that
    // SQLite connections of this very process hold, which F_GETLK would not.
    struct flock probe;
    std::memset(&probe, 0, sizeof probe);
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    bool locked = false;
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0)
        locked = probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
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
        wait(attempt * 100);
    }
    throw AppError::state(lockedFileMessage(fileName, lastError));
}

void deleteSqliteDatabaseFiles(const QString &databasePath, const RetryWait &wait)
{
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
            if (e.kind() != AppError::Kind::State)
                throw;
            AppLogger::instance().warning(e.message(), kTag);
        }
    }
}

void wipeSqliteDatabaseContents(const QString &databasePath)
{
    sqlite3 *db = nullptr;
    const QByteArray native = databasePath.toUtf8();
    int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    auto fail = [&](const QString &what) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw AppError::io(QStringLiteral("Не удалось очистить базу %1 (%2): %3")
                               .arg(QFileInfo(databasePath).fileName(), what, reason));
    };
    if (rc != SQLITE_OK)
        fail(QStringLiteral("открытие"));
    auto exec = [&](const QByteArray &sql) {
        rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(QString::fromUtf8(sql));
    };
    exec("PRAGMA busy_timeout = 15000");
    exec("PRAGMA foreign_keys = OFF");

    QStringList tables;
    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
                            &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("список таблиц"));
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        if (text && *text)
            tables << QString::fromUtf8(text);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("список таблиц"));

    for (const QString &name : tables) {
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(quoted).toUtf8());
    }
    exec("PRAGMA user_version = 0");
    sqlite3_close_v2(db);
}

void resetSqliteDatabaseFile(const QString &databasePath, const RetryWait &wait)
{
    const QString fileName = QFileInfo(databasePath).fileName();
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
        if (QFileInfo::exists(databasePath))
            return;
    }
    deleteSqliteSidecarsIfPresent(databasePath, wait);
}
