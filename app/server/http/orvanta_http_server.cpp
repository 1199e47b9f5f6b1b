#include "server/http/orvanta_http_server.h"

#include "core/utils/app_error.h"

#include <cstdio>
#include <sys/socket.h>

OrvantaHttpServer::OrvantaHttpServer(std::unique_ptr<ApiHandler> api, std::optional<QString> webDirectory,
                                     ServerHttpOptions options)
    : _api(std::move(api)), _fallback(webDirectory)
{
    if (webDirectory)
        _static.emplace(*webDirectory);

    // The toolkit's defaults (Nagle on, five requests per connection) cost
    // two orders of magnitude in throughput and latency.
    _server.set_tcp_nodelay(true);
    // The toolkit's default SO_REUSEPORT lets a second server bind a port that
    // one already serves, and requests then land on either; only reuse an
    // address left in TIME_WAIT.
    _server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    _server.set_keep_alive_max_count(options.keepAliveMaxCount);
    _server.set_keep_alive_timeout(options.keepAliveTimeoutSeconds);
    const size_t threads = size_t(options.workerThreads < 1 ? 1 : options.workerThreads);
    _server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };

    // The toolkit reads a request body only after its pre-routing hook, so
    // that hook answers bodiless requests (most of them) and the catch-all
    // routes below take the rest once their body is in.
    _server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        const std::string length = req.get_header_value("Content-Length");
        const bool bodyFollows = (!length.empty() && length != "0") || req.has_header("Transfer-Encoding");
        if (bodyFollows)
            return httplib::Server::HandlerResponse::Unhandled;
        answer(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); };
    _server.Get(".*", handler);
    _server.Post(".*", handler);
    _server.Put(".*", handler);
    _server.Patch(".*", handler);
    _server.Delete(".*", handler);
    _server.Options(".*", handler);
}

void OrvantaHttpServer::answer(const httplib::Request &req, httplib::Response &res) const
{
    ApiResponse answer;
    try {
        answer = dispatch(req);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s %s: %s\n", req.method.c_str(), req.target.c_str(), e.what());
        answer = ApiResponse::internalServerError();
    } catch (...) {
        std::fprintf(stderr, "%s %s: unknown failure\n", req.method.c_str(), req.target.c_str());
        answer = ApiResponse::internalServerError();
    }
    res.status = answer.status;
    for (const auto &h : answer.headers)
        res.set_header(h.first, h.second);
    if (!answer.body.empty() || !answer.contentType.empty())
        res.set_content(std::move(answer.body), answer.contentType.empty() ? "text/plain" : answer.contentType);
}

OrvantaHttpServer::~OrvantaHttpServer()
{
    stop();
}

ApiResponse OrvantaHttpServer::dispatch(const httplib::Request &request) const
{
    const std::string &path = request.path;
    const size_t start = !path.empty() && path.front() == '/' ? 1 : 0;
    if (path.compare(start, 4, "api/") == 0)
        return _api->handle(request);
    if (_static && (request.method == "GET" || request.method == "HEAD")) {
        if (auto file = _static->handle(path))
            return std::move(*file);
    }
    return _fallback.handle(path.substr(start));
}

int OrvantaHttpServer::bind(const QString &host, int port)
{
    const std::string h = host.toStdString();
    int bound = port;
    if (port == 0) {
        bound = _server.bind_to_any_port(h.c_str());
        if (bound < 0)
            bound = 0;
    } else if (!_server.bind_to_port(h.c_str(), port)) {
        bound = 0;
    }
    if (bound <= 0)
        throw AppError::io(QStringLiteral("Не удалось занять адрес %1:%2").arg(host).arg(port));
    return bound;
}

bool OrvantaHttpServer::listenAfterBind()
{
    return _server.listen_after_bind();
}

void OrvantaHttpServer::stop()
{
    if (_server.is_running())
        _server.stop();
}
