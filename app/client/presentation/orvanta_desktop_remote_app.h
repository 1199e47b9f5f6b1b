#pragma once

#include "features/updates/presentation/program_version_align_gate.h"
#include "shared/app/orvanta_session_data.h"
#include "shared/services/config/app_runtime_config.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AdminModeService;
class AppContext;
class AppUserSessionService;
class HttpClientError;
class OrvantaApiClient;
class OrvantaAppShell;
class OrvantaRouter;
class OrvantaSessionScope;
class QStackedLayout;
class SerialExecutor;
class ServerConnectionLostView;

// What the remote root asks of its surroundings.
struct OrvantaDesktopRemoteEnvironment {
    // Milliseconds between connection attempts.
    int retryIntervalMs = 3000;
    // The program version check against the server; empty:
    // ProgramVersionAlignGate::decide for the running program.
    std::function<ProgramAlignDecision(OrvantaApiClient &, const QString &applicationRoot, bool serviceManager)>
        decideVersionGate;
    // What the align gate is given (its installer of a downloaded package).
    ProgramVersionAlignGate::Environment alignGate;
    std::function<void(QWidget *parent, const QString &message)> showProgramApplyNotice;
    // Whether to open a year the server has no databases for (it starts
    // empty); none: not answered. Empty: the dialog of the remote year switch.
    std::function<std::optional<bool>(QWidget *parent, int year)> askCreateEmptyYear;
};

// The root view of remote-client mode: restores or asks for the login on
// the server, turns the caller's working session there into the settings
// the screens see, sends changes of year, storage and report level to the
// server, and covers the window with the connection-lost view whenever the
// server cannot be reached, retrying until it can. The router is built once;
// session changes reach the screens through the session scope.
class OrvantaDesktopRemoteApp : public QWidget {
    Q_OBJECT
public:
    using Environment = OrvantaDesktopRemoteEnvironment;

    OrvantaDesktopRemoteApp(QString applicationRoot, AppRuntimeConfig localSettings,
                            std::shared_ptr<OrvantaApiClient> apiClient, std::optional<QString> programApplyNotice,
                            Environment environment = {}, QWidget *parent = nullptr);
    ~OrvantaDesktopRemoteApp() override;

    bool isConnecting() const { return _connecting; }
    bool isReady() const { return _ready; }
    const std::optional<QString> &connectionMessage() const { return _connectionMessage; }
    const std::optional<AppRuntimeConfig> &serverSettings() const { return _serverSettings; }
    OrvantaSessionData sessionData();
    OrvantaAppShell *shell() const;
    OrvantaRouter *router() const;
    // The standalone connection-lost view (before the shell was ever shown),
    // or the cover over the shell.
    ServerConnectionLostView *connectionLostView() const;
    ProgramVersionAlignGate *versionGate() const { return _gateView; }
    AppUserSessionService *userSession() const { return _userSession.get(); }
    AdminModeService *adminMode() const { return _adminMode.get(); }
    const std::shared_ptr<AppContext> &context() const { return _context; }

    // One connection attempt of the connection-lost view; concurrent
    // callers share the running one.
    void retry(std::function<void()> ended);

signals:
    // The display changed (progress, connection lost, shell, gate).
    void displayChanged();
    // The working session was read or changed.
    void serverSettingsChanged();

private:
    void connectToServer(bool isRetry, std::function<void(bool)> done);
    void readWorkingSession(std::function<void(bool)> done);
    void afterLogin();
    void runVersionCheck();
    void onConnectionLost(const QString &error);
    void onUnauthorized();
    void patchSession(const AppRuntimeConfig &requested, SessionOperationDone done);
    void publishSessionData();
    void updateDisplay();
    void scheduleProgramApplyNotice();

    QString _applicationRoot;
    AppRuntimeConfig _localSettings;
    std::shared_ptr<OrvantaApiClient> _apiClient;
    std::optional<QString> _programApplyNotice;
    Environment _environment;
    void switchReportYear(QWidget *context, int year, SessionOperationDone done);

    std::shared_ptr<SerialExecutor> _executor;
    std::shared_ptr<AdminModeService> _adminMode;
    std::shared_ptr<AppUserSessionService> _userSession;
    std::shared_ptr<OrvantaSessionScope> _scope;
    std::shared_ptr<AppContext> _context;

    bool _connecting = true;
    bool _ready = false;
    bool _retrying = false;
    bool _checkingVersions = false;
    bool _noticeScheduled = false;
    bool _loadingSession = false;
    std::optional<QString> _connectionMessage;
    std::optional<AppRuntimeConfig> _serverSettings;
    std::optional<ProgramAlignGateConfig> _gate;
    QList<std::function<void()>> _retryWaiters;

    QStackedLayout *_stack;
    QWidget *_progress;
    QPointer<ServerConnectionLostView> _standaloneLost;
    QPointer<OrvantaAppShell> _shell;
    QPointer<ProgramVersionAlignGate> _gateView;
};
