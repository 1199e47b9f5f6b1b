#pragma once

#include "features/updates/data/local_update_archive_inspector.h"
#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/program_update_status.h"
#include "features/updates/data/update_manifests.h"
#include "features/updates/data/year_pack_installer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

enum class AppUpdatePhase { idle, busy, error };

struct AppUpdateUiState {
    AppUpdatePhase phase = AppUpdatePhase::idle;
    QStringList logLines; // oldest first, at most 80
    QString buildVersionLabel = QStringLiteral("…");
    PersistedUpdateState persisted;
    std::optional<QString> remoteProgramVersion;
    std::optional<QString> remoteYearPackVersion;
    QString localYearPackVersion;
    std::optional<QString> localControlsVersion;
    std::optional<QString> localIndicatorsVersion;
    FormVersionList localFormsVersions;
    bool programUpdateAvailable = false;
    bool yearUpdateAvailable = false;
    QStringList programUpdateDetails;
    QStringList yearUpdateDetails;
    bool serverProgramBehind = false;
    std::optional<QString> serverAppVersion;
    QString applicationRootLabel;

    bool operator==(const AppUpdateUiState &) const = default;
};

// What the update screen's work reaches, supplied by its route for the mode
// in use. The network, file and store operations are synchronous and run
// off the UI thread; the two dialogs run on it.
struct AppUpdateInputs {
    QString applicationRoot;
    AppRuntimeConfig config;
    bool useRemote = false;
    bool isServiceManager = false;
    QString programVersion;
    QString programBuildNumber;

    // The update server (404 of a manifest: UpdateManifestHttpException).
    std::function<BinManifest()> fetchBinManifest;
    std::function<YearManifest(int year)> fetchYearManifest;
    // Streams a package to the target, its SHA-256 checked; nothing is left
    // at the target unless it is whole and right.
    std::function<void(const QString &location, const QString &targetPath, const QString &sha256)> downloadVerified;

    // A server client: the server's program version, and the installation of
    // a package on the server (service manager only; it restarts).
    std::function<ProgramUpdateStatus()> serverProgramStatus;
    std::function<void(const QByteArray &package, const QString &version)> pushProgramPackageToServer;
    // Installs a program package here; when the apply script runs the
    // process ends and this never returns.
    std::function<void(const QString &zipPath, const QString &currentVersion, const QString &targetVersion)>
        installProgramPackage;

    // The year pack's road (see YearPackInstallEnvironment; applicationRoot,
    // config, useRemote and log are filled in by the view model).
    YearPackInstallEnvironment yearPack;

    // On the UI thread: the risk question (true = apply) and the notice of
    // rejected controls.
    std::function<bool(const YearPackFormRiskSummary &)> confirmFormDataRisk;
    std::function<void(int inserted, int rejected, const std::optional<QString> &reportPath)> showRejectedControls;
};

// The update screen's state and everything it offers: the check for a newer
// program and year pack, their installation from the update server or from
// a local archive, the inspection of such an archive and the details of an
// update. Every outcome reaches the screen as a state (the screen log and
// the phase); no operation throws.
class AppUpdateViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLogLines = 80;

    explicit AppUpdateViewModel(AppUpdateInputs inputs, QObject *parent = nullptr);
    ~AppUpdateViewModel() override;

    const AppUpdateUiState &state() const { return _state; }
    const AppUpdateInputs &inputs() const { return _inputs; }

    void downloadAndScheduleProgramUpdate();
    void downloadAndApplyYearPackOnline();
    // The inspection goes to done (none after a failure or a close).
    void inspectLocalZip(const QString &path,
                         std::function<void(const std::optional<LocalUpdateArchiveInspection> &)> done = {});
    void applyInspectedLocalZip(const LocalUpdateArchiveInspection &inspection);
    void logProgramUpdateDetails();
    void logYearUpdateDetails();
    // Afterwards nothing is published; running work still ends.
    void close();
    bool isClosed() const { return _closed->load(); }

signals:
    void stateChanged();

private:
    void bootstrap();
    void refreshAvailableUpdates();
    void log(const QString &line, bool bold = false, std::optional<AppUpdatePhase> phase = std::nullopt);
    void publish(AppUpdateUiState next);
    void fail(const QString &fileLogLine, const QString &error);
    void logDetails(const QString &title, const QStringList &lines);
    // Runs the year pack's installation over an unpacked pack: prepare off
    // the UI thread, the risk question here, the installation off it again.
    void applyYearPackFromDirectory(const QString &packDirectory, const YearManifest &manifest,
                                    const QString &fileLogLine);
    void applyYearPackFromLocalZip(const LocalUpdateArchiveInspection &inspection);
    void applyProgramPackFromLocalZip(const LocalUpdateArchiveInspection &inspection);
    // The server first (a server client's service manager), then here.
    void installProgramPackage(const QString &zip, const QString &targetVersion, const QString &restartLine,
                               const QString &fileLogLine);
    // A line posted from a worker, shown in order with the rest.
    std::function<void(const QString &, bool)> workerLog();

    AppUpdateInputs _inputs;
    AppUpdateUiState _state;
    std::shared_ptr<std::atomic_bool> _closed = std::make_shared<std::atomic_bool>(false);
};
