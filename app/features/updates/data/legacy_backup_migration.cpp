/*
 * Walks the old backup folders and hands each one to a Migration, which zips it, records the zip
 * and only then removes the folder. One Migration serves the whole run, so its counters add up
 * across the three places, and its set of written zips tells a zip of this run from one that was
 * there before. Parent folders are removed from the inside out, once they are empty.
 */
#include "features/updates/data/legacy_backup_migration.h"

#include "core/utils/app_error.h"
#include "shared/services/backup/backup_paths.h"
#include "shared/services/backup/directory_zip_backup.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace {

const QString kTag = QStringLiteral("BackupMigration");

QFileInfoList foldersIn(const QString &directory)
{
    QDir dir(directory);
    if (!dir.exists())
        return {};
    dir.setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    const QFileInfoList entries = dir.entryInfoList();
    // entryInfoList() gives an empty list on failure as well, so without this test an unreadable
    // folder would pass for an empty one.
    if (!QFileInfo(directory).isReadable())
        throw AppError::io(QStringLiteral("Не удалось прочитать каталог %1").arg(directory));
    QFileInfoList folders;
    // isDir() is also true of a link to a folder, hence the separate link test.
    for (const QFileInfo &e : entries)
        if (e.isDir() && !e.isSymLink())
            folders << e;
    return folders;
}

void deleteIfEmpty(const QString &directory)
{
    QDir dir(directory);
    // Hidden and system entries count as content, so a parent that still holds a folder whose move
    // failed stays.
    if (dir.exists() && dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        dir.rmdir(directory);
}

class Migration {
public:
    explicit Migration(const QString &applicationRoot) : _zip(BackupPaths(applicationRoot)) {}

    LegacyBackupMigrationResult result;

    void migrate(const QString &source, const QString &wantedZip)
    {
        // A zip written before a failed removal means the folder was
        // migrated already.
        if (QFileInfo::exists(wantedZip) && !_written.count(wantedZip)) {
            if (!QDir(source).removeRecursively())
                throw AppError::io(QStringLiteral("Не удалось удалить каталог %1").arg(source));
            ++result.skippedCount;
            AppLogger::instance().info(
                QStringLiteral("Старый бэкап уже в zip, каталог удалён: %1 → %2").arg(source, wantedZip), kTag);
            return;
        }
        // Two folders of one run never share a zip (deleted-2019 of two
        // storages, say): the later one gets a suffix.
        const QString zipPath = uniqueZipPath(wantedZip);
        try {
            _zip.zipDirectoryContents(source, zipPath);
            // Recorded before the removal, so that even if that fails, a later folder wanting the
            // same name gets a suffix and is not taken for one already migrated.
            _written.insert(zipPath);
            if (!QDir(source).removeRecursively()) {
                AppLogger::instance().error(QStringLiteral("Не удалось удалить перенесённый каталог %1").arg(source),
                                            kTag, zipPath);
                ++result.errorCount;
                return;
            }
            ++result.migratedCount;
            AppLogger::instance().info(QStringLiteral("Старый бэкап перенесён: %1 → %2").arg(source, zipPath), kTag);
        } catch (const std::exception &e) {
            // Zipping comes before removal, so a source that could not be zipped is still in
            // place, and the caller goes on with the next folder.
            ++result.errorCount;
            AppLogger::instance().error(QStringLiteral("Не удалось перенести бэкап ") + source, kTag, exceptionText(e));
        }
    }

private:
    // Year names can collide: outer a_b with inner c and outer a with inner b_c both want
    // a_b_c.zip. The second is then written as "a_b_c (2).zip", or with the next number that is
    // free on disk and in this run. The 4 characters cut off are the extension, so wanted must end
    // in ".zip".
    QString uniqueZipPath(const QString &wanted)
    {
        if (!_written.count(wanted))
            return wanted;
        const QString stem = wanted.left(wanted.size() - 4);
        for (int n = 2;; ++n) {
            const QString candidate = stem + QStringLiteral(" (%1).zip").arg(n);
            if (!QFileInfo::exists(candidate) && !_written.count(candidate))
                return candidate;
        }
    }

    DirectoryZipBackup _zip;
    std::set<QString> _written;
};

} // namespace

std::optional<QString> LegacyBackupMigrationResult::summaryMessage() const
{
    if (migratedCount == 0 && skippedCount == 0 && errorCount == 0)
        return std::nullopt;
    return QStringLiteral("Миграция старых бэкапов: перенесено=%1, пропущено=%2, ошибок=%3")
        .arg(migratedCount)
        .arg(skippedCount)
        .arg(errorCount);
}

LegacyBackupMigrationResult migrateLegacyBackups(const QString &applicationRoot)
{
    const BackupPaths paths(applicationRoot);
    Migration migration(applicationRoot);
    const QString old = paths.oldDir();

    for (const QFileInfo &folder : foldersIn(paths.rootDir()))
        if (folder.fileName().startsWith(QLatin1String("deleted-")))
            migration.migrate(folder.absoluteFilePath(), old + QStringLiteral("/deleted/") + folder.fileName() + QStringLiteral(".zip"));

    const QString yearDir = paths.legacyUpdatesYearBackupsDir();
    for (const QFileInfo &outer : foldersIn(yearDir)) {
        for (const QFileInfo &inner : foldersIn(outer.absoluteFilePath()))
            migration.migrate(inner.absoluteFilePath(), old + QStringLiteral("/year/") + outer.fileName() + QLatin1Char('_')
                                                            + inner.fileName() + QStringLiteral(".zip"));
        deleteIfEmpty(outer.absoluteFilePath());
    }
    deleteIfEmpty(yearDir);

    const QString programDir = paths.legacyUpdatesProgramBackupsDir();
    for (const QFileInfo &folder : foldersIn(programDir))
        migration.migrate(folder.absoluteFilePath(), old + QStringLiteral("/program/") + folder.fileName() + QStringLiteral(".zip"));
    deleteIfEmpty(programDir);
    // Comes last, since it holds the year and program folders and can be empty only after both are
    // gone.
    deleteIfEmpty(paths.legacyUpdatesBackupsDir());
    return migration.result;
}
