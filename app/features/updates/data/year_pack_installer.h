#pragma once

#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/update_manifests.h"
#include "features/updates/data/year_pack_apply_service.h"
#include "shared/services/config/app_runtime_config.h"

#include <QString>

#include <functional>
#include <optional>

// What one controls file of a pack gave.
struct YearPackControlsOutcome {
    std::optional<QString> error;
    int inserted = 0;
    int rejected = 0;
    std::optional<QString> mismatchedFilePath;
};

// Everything the installation touches, supplied for the mode in use: the
// stores of the current mode, the session's suspensions of the year's
// files, the uploads of a server client. Every operation is synchronous and
// throws on failure; they are called off the UI thread.
struct YearPackInstallEnvironment {
    QString applicationRoot;
    AppRuntimeConfig config;
    bool useRemote = false;

    std::function<YearPackFormRiskSummary(const QString &packDirectory)> summarizeFormDataRisk;
    std::function<void(const QString &frsPath, bool wipeConfirmed)> importFrsFile;
    std::function<void(const QString &formName, const QString &cndPath)> importCndFile;
    std::function<YearPackControlsOutcome(const QString &ovtPath, bool replaceAll,
                                          const std::optional<QString> &mismatchedReportDirectory)>
        importControlsFile;
    // A server client only: the content SQL and the year files go to the server.
    std::function<void(const QString &migrationsDirectory)> uploadContentMigrations;
    std::function<void(const QString &packDirectory)> uploadYearFiles;
    // Runs the action with the main database closed, handing it its path.
    std::function<void(const std::function<void(const QString &mainDatabasePath)> &)> withSchemaSuspended;
    // Local only: runs the action with both year databases closed.
    std::function<void(const std::function<void(const QString &yearDirectory)> &)> withYearFilesSuspended;
    std::function<std::optional<YearPersistedVersions>()> readYearPackMeta;
    // Stores the installed versions: through the year's open main database
    // (local) or the server (remote). None locally when no main database is
    // open, and remotely when there is no API client. Locally, when it is
    // none or fails, the versions are written through the main database's
    // file instead, with the database closed (withSchemaSuspended).
    std::function<void(const YearPersistedVersions &)> writeYearPackMeta;
    // A line of the screen log (bold: the success line).
    std::function<void(const QString &line, bool bold)> log;
    // Tests: called once each step is done ("backup", "forms", "controls",
    // "migrations", "files", "versions").
    std::function<void(const QString &step)> stepHook;
};

// The installation of one unpacked year pack, in two halves with the user's
// answer between them: prepare() plans every form (nothing changes), then,
// once the user has accepted the risk it found, install() backs the year
// up, imports forms, formulas, controls, content SQL and files, and records
// the installed versions last, so that a failure before leaves the old
// versions recorded and the pack offered again. In local mode a failure
// after the backup puts the whole year folder back from it, and a marker
// written before the first change and removed after the versions lets the
// next start do the same for an installation the process did not live to
// finish (reconcileYearPackInstallOnStartup).
class YearPackInstaller {
public:
    struct Prepared {
        QString packDirectory;
        YearManifest manifest;
        QString storageRoot;
        QString yearDirectory;
        YearPackFormRiskSummary risk;
    };

    struct Result {
        YearPersistedVersions versions;
        PersistedUpdateState persisted;
        int controlsInserted = 0;
        int controlsRejected = 0;
        std::optional<QString> rejectedReportPath;
    };

    explicit YearPackInstaller(YearPackInstallEnvironment environment);

    Prepared prepare(const QString &packDirectory, const YearManifest &manifest) const;
    Result install(const Prepared &prepared) const;

    // The manifest completed from the pack's meta.json (its versions win
    // where the manifest has none, its form versions over the manifest's).
    YearManifest enrichFromPackageMeta(const QString &packDirectory, const YearManifest &manifest) const;

    const YearPackInstallEnvironment &environment() const { return _env; }

private:
    void log(const QString &line, bool bold = false) const;
    void step(const QString &name) const;
    Result installSteps(const Prepared &prepared) const;
    void restoreYearFromBackup(const QString &zipPath) const;
    void writeVersions(const YearPersistedVersions &versions, const Prepared &prepared) const;

    YearPackInstallEnvironment _env;
    YearPackApplyService _walker;
};
