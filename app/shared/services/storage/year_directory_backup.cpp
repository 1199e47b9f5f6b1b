/*
 * Archives a year's directory and then removes it, passing back the archive's path.
 */
#include "shared/services/storage/year_directory_backup.h"

#include "core/utils/app_error.h"
#include "shared/services/backup/directory_zip_backup.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> backupAndDeleteYearDirectory(const QString &applicationRoot, const QString &storageRoot, int year)
{
    const QString yearDir = yearDirectoryPath(storageRoot, year);
    if (!QFileInfo(yearDir).isDir())
        return std::nullopt;
    const DirectoryZipBackup backup{BackupPaths(applicationRoot)};
    const std::optional<QString> zip = backup.zipYearDirectory(QStringLiteral("delete"), storageRoot, year, yearDir);
    // A failed removal may already have deleted some of the files, so the error names the zip from
    // which they can be taken back; the name is empty if no path was returned.
    if (!QDir(yearDir).removeRecursively())
        throw AppError::io(QStringLiteral("Не удалось удалить каталог года %1 (бэкап сохранён: %2)")
                               .arg(yearDir, zip.value_or(QString())));
    return zip;
}
