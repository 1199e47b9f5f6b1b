#pragma once

#include "server/http/orvanta_http_server.h"
#include "server/server_context.h"
#include "shared/services/config/app_runtime_config.h"

#include <QString>
#include <memory>
#include <optional>

// Runs the program as the headless HTTP server of its year databases: blocks
// until the server ends and returns the process exit code. A start-up step
// that fails is logged and ends the call with a non-zero code.
int runServerApp(const QString &applicationRoot, const AppRuntimeConfig &settings);

// Start-up steps that may change the settings: a default storage when none
// is configured and a signing secret when none is set, each saved to the
// settings file at once.
AppRuntimeConfig ensureServerStorageAndSecret(const QString &applicationRoot, const AppRuntimeConfig &settings);

struct ServerStartOptions {
    // Override the settings' bindHost and port (tests bind 127.0.0.1:0).
    std::optional<QString> bindHost;
    std::optional<int> port;
    ServerHttpOptions http;
    int poolSize = UserDatabasePool::kDefaultMaxEntries;
    LoginThrottle::Limits loginLimits;
};

// A prepared server: context built, address bound, not yet serving.
class ServerInstance {
public:
    ServerInstance(std::unique_ptr<ServerContext> context, std::unique_ptr<OrvantaHttpServer> http, QString host,
                   int port);
    ~ServerInstance();

    ServerContext &context() { return *_context; }
    const QString &host() const { return _host; }
    int port() const { return _port; }
    OrvantaHttpServer &http() { return *_http; }

    // Blocks while serving.
    bool listen() { return _http->listenAfterBind(); }
    void stop() { _http->stop(); }

private:
    std::unique_ptr<ServerContext> _context;
    std::unique_ptr<OrvantaHttpServer> _http;
    QString _host;
    int _port;
};

// Steps 1 to 14 of the start: everything but serving. Throws on failure.
std::unique_ptr<ServerInstance> prepareServer(const QString &applicationRoot, const AppRuntimeConfig &settings,
                                              const ServerStartOptions &options = {});
