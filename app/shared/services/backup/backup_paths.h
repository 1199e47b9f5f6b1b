#pragma once

#include <QDateTime>
#include <QString>

// Every backup path of the program, all below <application root>/backups
// (the old folders of earlier versions lie in updates/backups). Plain
// computations: nothing is created.
class BackupPaths {
public:
    explicit BackupPaths(QString applicationRoot);

    const QString &applicationRoot() const { return _applicationRoot; }

    QString rootDir() const;     // backups
    QString databaseDir() const; // backups/database
    // backups/database/<storage folder>/<year>; throws for an unusable storage root.
    QString databaseYearDir(const QString &storageRoot, int year) const;
    // <databaseYearDir>/<timestamp>_<reason>.zip
    QString yearBackupZipPath(const QString &reason, const QDateTime &time, const QString &storageRoot, int year) const;
    QString programDir() const; // backups/program
    QString programBackupZipPath(const QDateTime &time) const; // backups/program/<timestamp>_update.zip
    QString oldDir() const;     // backups/old
    QString legacyUpdatesBackupsDir() const;        // updates/backups
    QString legacyUpdatesYearBackupsDir() const;    // updates/backups/year
    QString legacyUpdatesProgramBackupsDir() const; // updates/backups/program

    // Local time as yyyyMMddHHmmss.
    static QString formatBackupTimestamp(const QDateTime &time);
    // The last component of the storage root ("\" read as a separator, a
    // trailing separator and blanks ignored). Refuses an empty one, "." and
    // ".." with "Некорректный путь хранилища для бэкапа: <path>"; the file
    // system root itself is named "_root".
    static QString storageFolderName(const QString &storageRoot);

private:
    QString path(const QString &relative) const;

    QString _applicationRoot;
};
