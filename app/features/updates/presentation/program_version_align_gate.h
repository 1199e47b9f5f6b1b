#pragma once

#include "features/updates/domain/program_align_decision.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class OrvantaApiClient;
class QLabel;
class QProgressBar;
class QPushButton;

// The full-window view a remote client shows in place of the whole
// application while its program and its server's differ: it downloads and
// installs the server's package, sends this installation's package to the
// server, or says why neither is possible. Nothing else is reachable while
// it is shown; it calls nothing back.
class ProgramVersionAlignGate : public QWidget {
    Q_OBJECT
public:
    // Installs a downloaded program package and restarts the program; when
    // the apply script has started the process ends and this never returns.
    // Runs off the UI thread; throws on failure.
    using ProgramPackageInstall =
        std::function<void(const QString &zipPath, const QString &currentVersion, const QString &targetVersion)>;

    struct Environment {
        // Empty: the program's own applier over the application root.
        ProgramPackageInstall install;
    };

    ProgramVersionAlignGate(std::shared_ptr<OrvantaApiClient> apiClient, ProgramAlignGateConfig config,
                            Environment environment = {}, QWidget *parent = nullptr);
    ~ProgramVersionAlignGate() override;

    // Reads the server's program status and decides; never fails (a
    // failure is logged and lets the client go on). Blocks on the network:
    // call it off the UI thread.
    static ProgramAlignDecision decide(OrvantaApiClient &apiClient, const QString &applicationRoot,
                                       bool isServiceManager);
    // The same against a given client version instead of the running program's.
    static ProgramAlignDecision decide(OrvantaApiClient &apiClient, const QString &applicationRoot,
                                       bool isServiceManager, const QString &clientVersion);

    // The text of the modes that need the user.
    static QString staticError(const ProgramAlignGateConfig &config);
    static QString titleFor(ProgramAlignMode mode);

    const ProgramAlignGateConfig &config() const { return _config; }
    ProgramAlignMode mode() const { return _config.mode; }
    bool isStarted() const { return _started; }
    const std::optional<QString> &error() const { return _error; }
    const QString &status() const { return _status; }
    // Whether the user has agreed to install the server's package here.
    bool isInstallConfirmed() const { return _installConfirmed; }
    bool isBusy() const { return _busy; }

    QString titleText() const;
    QString versionsText() const;
    QPushButton *retryButton() const { return _retry; }
    QPushButton *installButton() const { return _install; }
    QProgressBar *progressBar() const { return _progress; }

    // "Повторить": the mode's action once more.
    void retry();
    // The user agrees to install the server's package (pull mode).
    void confirmInstall();

signals:
    // Status, error or the running work changed.
    void stateChanged();

private:
    void autoStart();
    void pullFromServer();
    void pushToServer();
    void fail(const QString &error);
    void render();

    std::shared_ptr<OrvantaApiClient> _apiClient;
    ProgramAlignGateConfig _config;
    Environment _environment;

    bool _started = false;
    std::optional<QString> _error;
    QString _status;
    bool _installConfirmed = false;
    bool _busy = false;

    QLabel *_title;
    QLabel *_versions;
    QLabel *_errorLabel;
    QLabel *_statusLabel;
    QProgressBar *_progress;
    QPushButton *_install;
    QPushButton *_retry;
};
