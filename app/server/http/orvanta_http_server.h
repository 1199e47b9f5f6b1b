#pragma once

#include "server/http/api_handler.h"
#include "server/http/guarded_http_server.h"
#include "server/http/server_web_root.h"

#include <httplib.h>

#include <QString>
#include <memory>
#include <optional>

// Connection handling of the server process. A keep-alive connection holds
// a worker thread while it is open, so the pool is sized for the clients.
struct ServerHttpOptions {
    int workerThreads = 128;
    size_t keepAliveMaxCount = 1000000;
    time_t keepAliveTimeoutSeconds = 5;
    // Request bodies above this are refused (413) unless their route raises
    // the limit; a route's own limit applies after the token stage.
    size_t maxBodyBytes = 16 * 1024 * 1024;
    ConnectionLimits limits;
};

// The HTTP server: paths under "api/" go to the API handler, the rest to the
// web client's files or the fallback page.
class OrvantaHttpServer {
public:
    OrvantaHttpServer(std::unique_ptr<ApiHandler> api, std::optional<QString> webDirectory,
                      ServerHttpOptions options = {});
    ~OrvantaHttpServer();

    // Binds the address; port 0 takes a free one. Returns the bound port;
    // throws AppError when the address cannot be bound.
    int bind(const QString &host, int port);
    // Serves until stop(); returns false when listening failed.
    bool listenAfterBind();
    void stop();
    bool isRunning() const { return _server.is_running(); }

    // One request through the top-level dispatch, without a connection.
    ApiResponse dispatch(const httplib::Request &request) const;

private:
    void answer(const httplib::Request &req, httplib::Response &res) const;
    // What must be answered before a request's body is read, or none.
    std::optional<ApiResponse> refuseBeforeBody(const httplib::Request &req) const;
    static void write(ApiResponse answer, httplib::Response &res);

    std::unique_ptr<ApiHandler> _api;
    std::optional<StaticFileHandler> _static;
    ServerFallbackHandler _fallback;
    size_t _maxBodyBytes;
    GuardedHttpServer _server;
};
