#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Called on the UI thread when a session operation has ended; carries the
// text of a failure the operation did not report to the user itself.
using SessionOperationDone = std::function<void(const std::optional<QString> &error)>;

// What the legacy year import dialog hands to the session's import. The
// callbacks run on the UI thread.
struct LegacyAccessYearImportArguments {
    int dataYear = 0;             // the year of legacy rows that carry none
    QString legacyDirectoryPath;  // the legacy year directory (ovtmain.mdb, data*.mdb, Forms/, links.mdb)
    int targetYear = 0;           // the report year to build
    bool replaceExistingYear = false;
    std::function<void(int percent)> onAccessImportProgress;
    std::function<void(const QString &stage)> onAccessImportStage;
};

// Where the user works and the operations that change it. Built by the root
// of each mode (local: the year databases of this machine; remote: the
// caller's working session on the server). Every operation runs its file,
// database and network work off the UI thread and reports on it; a QWidget
// argument is the view that asked (dialogs and notices open over it, and are
// skipped when it is gone by then).
struct OrvantaSessionData {
    QString applicationRoot;
    AppRuntimeConfig config;

    // Makes another storage active.
    std::function<void(const QString &storageRoot, SessionOperationDone)> switchActive;
    // Adds a storage and makes it active; answers false for a blank title or
    // path, a root already listed or a title already in use.
    std::function<void(const DatabaseStorageEntry &entry, bool importLegacyYear, std::function<void(bool)>)> attach;
    std::function<void(QWidget *context, int year, SessionOperationDone)> switchReportYear;
    // Zips and deletes the current year, then opens another (supervisors only).
    std::function<void(QWidget *context, SessionOperationDone)> deleteCurrentReportYear;
    // none: the annual report.
    std::function<void(std::optional<qint64> levelId, SessionOperationDone)> switchActiveSubReport;
    // The actions run on the year's serial executor while the named files are closed.
    std::function<void(std::function<void()> action, SessionOperationDone)> withUserFormDataSuspended;
    std::function<void(std::function<void(const QString &mainDatabasePath)> action, SessionOperationDone)>
        withSchemaSuspended;
    std::function<void(std::function<void(const QString &yearDirectory)> action, SessionOperationDone)>
        withYearFilesSuspended;
    // Builds a report year from a legacy year directory and opens it at its
    // annual level (supervisors only; local mode only: empty elsewhere).
    std::function<void(const LegacyAccessYearImportArguments &, SessionOperationDone)> importLegacyAccessYear;
};
