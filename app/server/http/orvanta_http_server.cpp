#include "server/http/orvanta_http_server.h"

#include "core/utils/app_error.h"
#include "server/http/json_http.h"

#include <algorithm>
#include <malloc.h>
#include <mutex>
#include <cstdio>
#include <sys/socket.h>

namespace {

constexpr size_t kLargeBodyBytes = 512 * 1024;

} // namespace

OrvantaHttpServer::OrvantaHttpServer(std::unique_ptr<ApiHandler> api, std::optional<QString> webDirectory,
                                     ServerHttpOptions options)
    : _api(std::move(api)), _fallback(webDirectory), _maxBodyBytes(options.maxBodyBytes), _server(options.limits)
{
    if (webDirectory)
        _static.emplace(*webDirectory);

    // The toolkit's defaults (Nagle on, five requests per connection) cost
    // two orders of magnitude in throughput and latency.
    _server.set_tcp_nodelay(true);
    // One allocator arena per worker thread would let each hold its own
    // high-water mark; a few shared arenas keep the ceiling low.
    static std::once_flag arenas;
    std::call_once(arenas, [] { ::mallopt(M_ARENA_MAX, 4); });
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
    // Slow clients may hold some of the workers, never all: the rest stay
    // free for everyone else (a health probe among them).
    if (options.limits.maxSlowConnections <= 0)
        _server.setMaxSlowConnections(std::max(1, int(threads) - std::max(2, int(threads) / 4)));

    // The toolkit reads a request body only after its pre-routing hook, so
    // that hook answers bodiless requests (most of them) and refuses what
    // must not be read; the catch-all routes below take the rest once their
    // body is in (never more than its limit: see refuseBeforeBody).
    _server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        const std::string length = req.get_header_value("Content-Length");
        const bool bodyFollows = (!length.empty() && length != "0") || req.has_header("Transfer-Encoding")
                                 || req.get_header_value_count("Content-Length") > 1;
        if (bodyFollows) {
            if (auto refusal = refuseBeforeBody(req)) {
                GuardedHttpServer::closeAfterAnswer();
                refusal->setHeader("Connection", "close");
                write(std::move(*refusal), res);
                return httplib::Server::HandlerResponse::Handled;
            }
            GuardedHttpServer::headersComplete(size_t(std::stoull(length)));
            return httplib::Server::HandlerResponse::Unhandled;
        }
        GuardedHttpServer::headersComplete(0);
        answer(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    // A client that waits for "100 Continue" hears the refusal instead and
    // never sends the body.
    _server.set_expect_100_continue_handler([this](const httplib::Request &req, httplib::Response &res) {
        auto refusal = refuseBeforeBody(req);
        if (!refusal)
            return 100;
        GuardedHttpServer::closeAfterAnswer();
        refusal->setHeader("Connection", "close");
        // The toolkit writes this answer without measuring its body.
        refusal->setHeader("Content-Length", std::to_string(refusal->body.size()));
        const int status = refusal->status;
        write(std::move(*refusal), res);
        return status;
    });
    // The toolkit's own check of the length, should anything pass ours.
    _server.set_payload_max_length(std::max(_maxBodyBytes, size_t(1)) * 16);
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { answer(req, res); };
    _server.Get(".*", handler);
    _server.Post(".*", handler);
    _server.Put(".*", handler);
    _server.Patch(".*", handler);
    _server.Delete(".*", handler);
    _server.Options(".*", handler);
}

std::optional<ApiResponse> OrvantaHttpServer::refuseBeforeBody(const httplib::Request &req) const
{
    // The toolkit inflates compressed bodies without a bound; no client of
    // ours compresses what it sends.
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity")
        return jsonError(QStringLiteral("Сжатое тело запроса не принимается"), 415);
    // A chunked body has no length to check before it is read.
    if (req.has_header("Transfer-Encoding"))
        return jsonError(QStringLiteral("Требуется заголовок Content-Length"), 411);
    const std::string lengthText = req.get_header_value("Content-Length");
    // Two lengths that differ leave the body's end to guesswork, and a sign
    // is no digit ("-5" would read as a huge length).
    for (size_t i = 1; i < req.get_header_value_count("Content-Length"); ++i)
        if (req.get_header_value("Content-Length", i) != lengthText)
            return jsonError(QStringLiteral("Некорректный заголовок Content-Length"), 400);
    if (lengthText.empty() || !std::all_of(lengthText.begin(), lengthText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return jsonError(QStringLiteral("Некорректный заголовок Content-Length"), 400);
    unsigned long long length = 0;
    try {
        size_t used = 0;
        length = std::stoull(lengthText, &used);
        if (used != lengthText.size())
            throw std::invalid_argument("length");
    } catch (const std::exception &) {
        return jsonError(QStringLiteral("Некорректный заголовок Content-Length"), 400);
    }
    const std::string &path = req.path;
    const size_t start = !path.empty() && path.front() == '/' ? 1 : 0;
    const bool api = path.compare(start, 4, "api/") == 0;
    if (api) {
        if (auto refusal = _api->answerBeforeBody(req))
            return refusal;
    }
    const size_t limit = api ? _api->bodyLimitFor(req, _maxBodyBytes) : _maxBodyBytes;
    if (length > limit)
        return jsonError(QStringLiteral("Тело запроса больше допустимого (%1 байт)").arg(limit), 413);
    return std::nullopt;
}

void OrvantaHttpServer::write(ApiResponse answer, httplib::Response &res)
{
    res.status = answer.status;
    for (const auto &h : answer.headers)
        res.set_header(h.first, h.second);
    if (!answer.body.empty() || !answer.contentType.empty())
        res.set_content(std::move(answer.body), answer.contentType.empty() ? "text/plain" : answer.contentType);
}

void OrvantaHttpServer::answer(const httplib::Request &req, httplib::Response &res) const
{
    // The memory a large body took (its text, its JSON, what the handler
    // built from them) goes back to the system once it is answered: left to
    // the allocator, every worker's arena keeps the largest request it ever
    // served, for good.
    struct TrimAfterLargeBody {
        bool large;
        ~TrimAfterLargeBody()
        {
            if (large)
                ::malloc_trim(0);
        }
    } trim{req.body.size() >= kLargeBodyBytes};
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
    write(std::move(answer), res);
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
    // The toolkit listens with a backlog of 5: clients connecting together
    // would wait for retransmissions.
    _server.raiseListenBacklog();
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
