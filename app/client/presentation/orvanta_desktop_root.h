#pragma once

#include "client/presentation/orvanta_local_startup.h"
#include "shared/services/config/app_runtime_config.h"

#include <QWidget>

class OrvantaDesktopRemoteApp;
#include <optional>

// Chooses the mode for the life of the process: through the configured
// server (serverClient.url) or on the local storages.
class OrvantaDesktopRoot : public QWidget {
    Q_OBJECT
public:
    // `startedYearOpening`: see OrvantaLocalStartup; dropped in remote mode.
    OrvantaDesktopRoot(QString applicationRoot, AppRuntimeConfig settings, std::optional<QString> programApplyNotice,
                       LocalStartupEnvironment localEnvironment = {}, QWidget *parent = nullptr,
                       QFuture<LocalYearOpening> startedYearOpening = {});

    // Whether these settings start the program as a server's client.
    static bool isRemote(const AppRuntimeConfig &settings);

    bool isRemoteMode() const { return _remote; }
    // The local start-up, in local mode.
    OrvantaLocalStartup *localStartup() const { return _localStartup; }
    // The remote client root, in remote mode.
    OrvantaDesktopRemoteApp *remoteApp() const { return _remoteApp; }

private:
    bool _remote = false;
    OrvantaLocalStartup *_localStartup = nullptr;
    OrvantaDesktopRemoteApp *_remoteApp = nullptr;
};
