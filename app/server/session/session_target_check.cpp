#include "server/session/session_target_check.h"

#include "core/database/sqlite_connection.h"
#include "core/database/sqlite_local_database.h"
#include "core/utils/app_error.h"
#include "server/http/json_http.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QFileInfo>

namespace {

bool reportLevelExists(const QString &mainPath, qint64 id)
{
    try {
        // A plain connection: the file exists (checked before) and only one
        // row is read, so no migration chain and no pragmas are needed.
        auto db = SqliteLocalDatabase::fromDatabase(SqliteConnection::open(mainPath, SqliteOpenOptions{}));
        const bool found =
            !db->rawQuery(QStringLiteral("SELECT 1 FROM sub_reports WHERE id = ? AND deleted = 0"), {id}).isEmpty();
        db->close();
        return found;
    } catch (const std::exception &) {
        // A file without the table has no report levels.
        return false;
    }
}

} // namespace

void checkSessionTarget(const QString &appRoot, const AppRuntimeConfig &next, bool callerIsSupervisor)
{
    if (next.year < kMinStorageYear || next.year > kMaxStorageYear)
        throw formatFailure(QStringLiteral("year: ожидается год от %1 до %2").arg(kMinStorageYear).arg(kMaxStorageYear));
    const QString root = normalizeDatabaseStorageRoot(next.resolvedActiveEntry(appRoot).path, appRoot);
    const QString mainPath = resolvedYearDatabaseFilePath(root, next.year);
    if (!QFileInfo::exists(mainPath)) {
        if (!callerIsSupervisor)
            throw AppError::forbidden(
                QStringLiteral("Нет доступа: базы нового года может создать только управляющий"));
        // A new year has no report levels yet.
        if (next.activeSubReportId)
            throw formatFailure(QStringLiteral("activeSubReportId must name an existing report level"));
        return;
    }
    if (next.activeSubReportId && !reportLevelExists(mainPath, *next.activeSubReportId))
        throw formatFailure(QStringLiteral("activeSubReportId must name an existing report level"));
}
