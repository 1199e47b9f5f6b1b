#pragma once

#include "shared/services/backup/backup_paths.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Writes folder trees into zip files (Deflate, UTF-8 names, modification
// times and modes kept) under a ".partial" name first, flushed to disk and
// only then renamed, so an interrupted backup never looks complete. Entry names are relative to the zipped folder;
// folder entries end with "/". Links to files inside the folder are followed;
// links out of it and links to folders are left out, so a backup never
// reaches beyond its folder and never loops.
class DirectoryZipBackup {
public:
    // Asked with an entry's absolute path; false leaves it (and, for a
    // folder, everything below it) out.
    using EntryFilter = std::function<bool(const QString &absolutePath)>;

    explicit DirectoryZipBackup(BackupPaths paths);

    const BackupPaths &paths() const { return _paths; }

    // Backs up one year folder to <year backup dir>/<timestamp>_<reason>.zip;
    // nothing (and no file or folder written) when the folder is missing.
    std::optional<QString> zipYearDirectory(const QString &reason, const QString &storageRoot, int year,
                                            const QString &yearDirectory) const;
    std::optional<QString> zipYearDirectory(const QString &reason, const QString &storageRoot, int year,
                                            const QString &yearDirectory, const QDateTime &time) const;

    // The application root without its data (backups, updates, database and
    // the settings and log files at the top).
    QString zipProgramDirectory() const;
    QString zipProgramDirectory(const QDateTime &time) const;

    // The whole tree of a folder, no exclusions.
    void zipDirectoryContents(const QString &directory, const QString &zipPath) const;

    static const QStringList &programExcludedDirectoryNames();
    static const QStringList &programExcludedFileNames();

private:
    void zipDirectoryToPath(const QString &directory, const QString &zipPath, const EntryFilter &filter = {}) const;

    BackupPaths _paths;
};
