#pragma once

#include "server_root/server_bootstrap.h"
#include "features/users/data/app_user_record.h"
#include "support/json_value.h"

#include <httplib.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A real server on 127.0.0.1 (a free port) over a temporary application
// root, for the tests of the server's routes. It stops when destroyed.
class HttpTestServer {
public:
    struct Options {
        int year = 2025;
        // Stored hashed, as the settings keep it after loading.
        QString managerPassword = QStringLiteral("manager-secret");
        QStringList corsAllowedOrigins;
        int poolSize = 10;
        int workerThreads = 16;
        // Last changes to the settings before the server starts.
        std::function<void(AppRuntimeConfig &)> adjustSettings;
        // Runs on the temporary application root before the start.
        std::function<void(const QString &appRoot)> prepareRoot;
        // Last changes to the start options (connection limits and the like).
        std::function<void(ServerStartOptions &)> adjustStart;
    };

    struct Result {
        int status = 0; // 0: no answer
        std::string body;
        httplib::Headers headers;

        std::string header(const std::string &name) const;
        // The body parsed as JSON (null when it is not JSON).
        JsonValue answer() const;
    };

    HttpTestServer();
    explicit HttpTestServer(Options options);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    const QString &appRoot() const { return _appRoot; }
    int port() const { return _port; }
    // An outage: stop() ends the server, restart() starts it again on the
    // same port over the same root and settings (its token secret included).
    void stop();
    void restart();
    ServerContext &context() { return _server->context(); }

    Result request(const std::string &method, const std::string &path, const httplib::Headers &headers = {},
                   const std::string &body = {}) const;

    // The access token of a login (empty when refused).
    std::string login(const QString &login, const QString &password) const;
    std::string loginAsManager() const;
    // A user stored directly in the server's users store.
    AppUserRecord addUser(const QString &login, const QString &password,
                          AppUserType type = AppUserType::user) const;

    static httplib::Headers bearer(const std::string &token);

private:
    Options _options;
    QTemporaryDir _dir;
    QString _appRoot;
    std::unique_ptr<ServerInstance> _server;
    std::thread _thread;
    ServerStartOptions _start;
    int _port = 0;

    void launch(const AppRuntimeConfig &config);
};

// One row of a table of HTTP cases. An empty expected body is not checked;
// a body starting with "{" is compared as JSON.
struct HttpCase {
    std::string name;
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    int status = 200;
    std::string expectedBody;
};

void runHttpCases(const HttpTestServer &server, const std::vector<HttpCase> &cases);
