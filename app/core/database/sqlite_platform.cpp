/*
 * Starts SQLite and opens a throwaway in-memory database, turning either failure into an AppError.
 */
#include "core/database/sqlite_platform.h"

#include "core/utils/app_error.h"

#include <sqlite3.h>

void initSqliteForPlatform()
{
    int rc = sqlite3_initialize();
    if (rc != SQLITE_OK)
        throw AppError::io(QStringLiteral("Не удалось инициализировать SQLite: %1").arg(QString::fromUtf8(sqlite3_errstr(rc))));
    sqlite3 *probe = nullptr;
    rc = sqlite3_open_v2(":memory:", &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The message belongs to the handle, so it is copied before the close; even a failed open
    // usually leaves a handle to release.
    const QString reason = probe ? QString::fromUtf8(sqlite3_errmsg(probe)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (probe)
        sqlite3_close_v2(probe);
    if (rc != SQLITE_OK)
        throw AppError::io(QStringLiteral("Не удалось открыть базу SQLite в памяти: %1").arg(reason));
}
