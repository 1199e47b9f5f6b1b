#pragma once

#include <QString>
#include <QStringList>

// The folders an import works in (the staging folder in the temporary
// folder, the build folder in the storage root) each have a lock file beside
// them, "<folder>.lock", that the import holds locked (flock) while it runs.
// The lock goes with the process however it ends, so a folder whose lock
// can be taken belongs to an import that is over.
class ImportWorkLock {
public:
    // Creates and locks "<folder>.lock"; throws when it cannot.
    explicit ImportWorkLock(QString folder);
    ~ImportWorkLock();
    ImportWorkLock(const ImportWorkLock &) = delete;
    ImportWorkLock &operator=(const ImportWorkLock &) = delete;

    // Removes the lock file and unlocks: the folder is finished with (moved
    // into place or removed).
    void release();

    static QString lockPathOf(const QString &folder) { return folder + QStringLiteral(".lock"); }

private:
    QString _lockPath;
    int _fd = -1;
};

// Removes what imports that did not finish left: build folders
// ".orvanta_import_<year>_<16 hex digits>" in each storage root and staging
// folders "orvanta_access_staging_XXXXXX" in the temporary folder, only
// when they are this user's, are no links, and their import is provably
// over: the lock beside them can be taken, or (folders of earlier versions,
// which kept no lock) nothing has changed in them for a day. Returns the
// folders removed; each is logged.
QStringList removeAbandonedImportWork(const QStringList &storageRoots, const QString &temporaryFolder);
