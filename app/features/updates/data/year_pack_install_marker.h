#pragma once

#include "features/updates/data/update_paths.h"

#include <QString>

#include <optional>

// The record of a year pack installation under way on this machine
// (updates/state/year_pack_install.json): written once the year's backup
// exists and before the first change to the year, removed once the
// installed versions are stored. Found at a start, it tells that an
// installation was cut short and left a year of old and new parts.
struct YearPackInstallMarker {
    QString storageRoot;
    int year = 0;
    QString yearDirectory;
    std::optional<QString> backupZip; // none: the year folder did not exist
    QString packVersion;
    qint64 startedAtMs = 0;

    static QString path(const UpdatePaths &paths);
    // Written to a temporary name, flushed and renamed; throws AppError.
    void save(const UpdatePaths &paths) const;
    // None when there is no marker; a marker that cannot be read is a
    // marker without a backup.
    static std::optional<YearPackInstallMarker> load(const UpdatePaths &paths);
    static void remove(const UpdatePaths &paths);
};

// Empties the year folder and unpacks its backup zip into it. Throws AppError.
void restoreYearDirectoryFromBackup(const QString &yearDirectory, const QString &zipPath);

struct YearPackInstallStartupResult {
    // For the log and for the update screen; none: nothing to tell.
    std::optional<QString> message;
    bool restored = false;
};

// At start, before a year's databases are opened: the year folder of an
// installation that never finished is put back from the backup the
// installation made first, and the marker is removed. The outcome goes to
// the log and, once, to the update screen (takeYearPackInstallNotice). A
// restore that fails keeps the marker, so the next start tries again.
YearPackInstallStartupResult reconcileYearPackInstallOnStartup(const QString &applicationRoot);

// The notice of the last start's settlement, handed out once.
std::optional<QString> takeYearPackInstallNotice(const UpdatePaths &paths);
