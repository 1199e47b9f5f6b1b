// Load on a real server on 127.0.0.1, with the request log on as by default,
// beside a minimal cpp-httplib server that checks the same HMAC-signed bearer
// token and answers a fixed body: 16 or 64 keep-alive connections, each on
// its own thread of one load generator outside the servers' process. Reports requests per second, the 50th and 99th percentile latency
// and, for the server, its ratio to the bare library measured in the same run.
// The bare server has our socket settings: no Nagle, unlimited keep-alive,
// SO_REUSEADDR alone and a listen backlog of 1,024 (the library's own 5 would
// make its figures those of connection stalls, not of work).
//
// BM_Soak: 20 clients for two minutes (loopback only) mixing logins,
// refreshes, session switches and reads; counts answers of 500 and above.
//   server_load_bench --benchmark_filter=Soak   (the soak alone)
//   ORVANTA_SOAK_SECONDS=20 server_load_bench   (a shorter soak)
#include "bench_child.h"
#include "bench_report.h"
#include "support/json_value.h"
#include "core/utils/crypto_utils.h"
#include "shared/services/logging/app_logger.h"
#include "support/http_test_harness.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using bench_report::median;

constexpr int kConnections = 64;
constexpr int kRequestsPerConnection = 1000;

struct LoadResult {
    double seconds = 0;
    long requests = 0;
    long failures = 0;
    std::vector<double> latenciesMs;
    double perSecond() const { return seconds > 0 ? double(requests) / seconds : 0; }
};

LoadResult runLoad(int port, const std::string &path, const httplib::Headers &headers, int connections = kConnections)
{
    std::vector<std::vector<double>> perThread(static_cast<size_t>(connections));
    std::atomic<long> failures{0};
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < connections; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_connection_timeout(5);
            client.set_read_timeout(10);
            auto &lat = perThread[t];
            lat.reserve(kRequestsPerConnection);
            for (int i = 0; i < kRequestsPerConnection; ++i) {
                const auto s = std::chrono::steady_clock::now();
                auto r = client.Get(path.c_str(), headers);
                const auto e = std::chrono::steady_clock::now();
                if (!r || r->status != 200)
                    ++failures;
                lat.push_back(std::chrono::duration<double, std::milli>(e - s).count());
            }
        });
    }
    for (auto &th : threads)
        th.join();
    LoadResult result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto &v : perThread)
        result.latenciesMs.insert(result.latenciesMs.end(), v.begin(), v.end());
    result.requests = long(result.latenciesMs.size());
    result.failures = failures;
    std::sort(result.latenciesMs.begin(), result.latenciesMs.end());
    return result;
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}


const QString kSecret = QStringLiteral("bench-secret-bench-secret-bench-secret");

// The library's server with our listen backlog.
class BacklogServer : public httplib::Server {
public:
    void raiseListenBacklog(int backlog)
    {
        if (svr_sock_ != INVALID_SOCKET)
            ::listen(svr_sock_, backlog);
    }
};

// The bare library with the check every protected request makes: a bearer
// HS256 token whose signature is verified in constant time.
class BareServer {
public:
    BareServer()
    {
        _server.set_tcp_nodelay(true);
        _server.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
        _server.set_keep_alive_max_count(1000000);
        _server.new_task_queue = [] { return new httplib::ThreadPool(kConnections + 32); };
        const auto checked = [](const char *body) {
            return [body](const httplib::Request &req, httplib::Response &res) {
                const std::string auth = req.get_header_value("Authorization");
                const QByteArray token = QByteArray::fromStdString(auth.size() > 7 ? auth.substr(7) : std::string());
                const qsizetype dot = token.lastIndexOf('.');
                const QByteArray expected =
                    crypto::base64UrlEncode(crypto::hmacSha256(kSecret.toUtf8(), token.left(dot)));
                if (auth.compare(0, 7, "Bearer ") != 0 || dot < 0
                    || !crypto::constantTimeEquals(expected, token.mid(dot + 1))) {
                    res.status = 401;
                    return;
                }
                res.set_content(body, "application/json; charset=utf-8");
            };
        };
        _server.Get("/api/v1/auth/me", checked(R"({"user":{"id":1,"login":"bench","userType":"user",)"
                                               R"("administrationIds":[],"summaryReportIds":[],)"
                                               R"("hasPassword":true,"isServiceManager":false}})"));
        _server.Get("/api/v1/session", checked(R"({"year":2025,"activeDatabasePath":"/srv/database",)"
                                               R"("activeSubReportId":null,"databases":[],"serverClient":{}})"));
        _port = _server.bind_to_any_port("127.0.0.1");
        _server.raiseListenBacklog(1024);
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::yield();
    }
    ~BareServer()
    {
        _server.stop();
        _thread.join();
    }
    int port() const { return _port; }
    // A token in the server's own format, signed with the same secret.
    static std::string token()
    {
        const QByteArray input = crypto::base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + '.'
                                 + crypto::base64UrlEncode(R"({"sub":1,"login":"bench","exp":4102444800})");
        return (input + '.' + crypto::base64UrlEncode(crypto::hmacSha256(kSecret.toUtf8(), input))).toStdString();
    }

private:
    BacklogServer _server;
    int _port = 0;
    std::thread _thread;
};

HttpTestServer::Options serverOptions(bool log = true)
{
    HttpTestServer::Options o;
    o.workerThreads = kConnections + 32;
    o.adjustSettings = [log](AppRuntimeConfig &c) {
        c.server.jwtSecret = kSecret;
        c.logs.enabled = log;
    };
    o.adjustStart = [](ServerStartOptions &start) { start.http.limits.maxConnectionsPerAddress = 4 * kConnections; };
    return o;
}

// --- the outside load generator ---------------------------------------------
//
// The clients of BM_Versus run in one process of their own (this program
// started again), so that they do not share the servers' process, its
// allocator and its scheduling. It reads "load <port> <connections> <path>
// <token>" lines from its standard input and answers each with
// "result <seconds> <requests> <failures> <p50 ms> <p99 ms>".
constexpr char kClientVariable[] = "ORVANTA_LOAD_CLIENT";

int runLoadClient()
{
    char line[8192];
    while (std::fgets(line, sizeof line, stdin)) {
        int port = 0, connections = 0;
        char path[1024] = {}, token[6000] = {};
        if (std::sscanf(line, "load %d %d %1023s %5999s", &port, &connections, path, token) != 4)
            break;
        const LoadResult r = runLoad(port, path, HttpTestServer::bearer(token), connections);
        std::printf("result %.6f %ld %ld %.4f %.4f\n", r.seconds, r.requests, r.failures, percentile(r.latenciesMs, 0.50),
                    percentile(r.latenciesMs, 0.99));
        std::fflush(stdout);
    }
    return 0;
}

class LoadClient {
public:
    struct Figures {
        double seconds = 0;
        long requests = 0;
        long failures = 0;
        double p50 = 0, p99 = 0;
        double perSecond() const { return seconds > 0 ? double(requests) / seconds : 0; }
    };
    Figures load(int port, int connections, const std::string &path, const std::string &token)
    {
        Figures f;
        f.failures = -1;
        if (!_child.started())
            return f;
        _child.send("load " + std::to_string(port) + ' ' + std::to_string(connections) + ' ' + path + ' ' + token);
        char line[256];
        while (std::fgets(line, sizeof line, _child.output()))
            if (std::sscanf(line, "result %lf %ld %ld %lf %lf", &f.seconds, &f.requests, &f.failures, &f.p50, &f.p99) == 5)
                return f;
        f.failures = -1;
        return f;
    }

private:
    bench_report::BenchChild _child{kClientVariable, "1", "server_load_bench"};
};

// The bare library and our server, driven in turn (each first every other
// round) by one outside client process with the same number of keep-alive
// connections, for the benchmark's iterations; the figures are the medians
// of the rounds, the ratio that of the medians.
// Argument 0: a stored user's token (0) or the service manager's (1).
// Argument 1: the request log on (1, as by default) or off (0), to show what
// it costs.
// Argument 2: the connections.
void BM_Versus(benchmark::State &state, const std::string &path)
{
    const int connections = int(state.range(2));
    BareServer bare;
    const std::string bareToken = BareServer::token();
    HttpTestServer server(serverOptions(state.range(1) != 0));
    server.addUser(QStringLiteral("bench"), QStringLiteral("pw"));
    const std::string token = state.range(0) == 0 ? server.login(QStringLiteral("bench"), QStringLiteral("pw"))
                                                  : server.loginAsManager();
    LoadClient client;
    std::vector<double> ours, oursP50, oursP99, bareRate, bareP99;
    long failures = 0;
    bench_report::Turns oursFirst(false);
    for (auto _ : state) {
        const auto runOurs = [&] {
            const LoadClient::Figures r = client.load(server.port(), connections, path, token);
            ours.push_back(r.perSecond());
            oursP50.push_back(r.p50);
            oursP99.push_back(r.p99);
            failures += r.failures < 0 ? 1000000 : r.failures;
            state.SetIterationTime(std::max(r.seconds, 1e-6));
        };
        const auto runBare = [&] {
            const LoadClient::Figures r = client.load(bare.port(), connections, path, bareToken);
            bareRate.push_back(r.perSecond());
            bareP99.push_back(r.p99);
            failures += r.failures < 0 ? 1000000 : r.failures;
        };
        oursFirst.run(runOurs, runBare);
    }
    state.counters["connections"] = connections;
    state.counters["req_per_s"] = median(ours);
    state.counters["p50_ms"] = median(oursP50);
    state.counters["p99_ms"] = median(oursP99);
    state.counters["bare_req_per_s"] = median(bareRate);
    state.counters["bare_p99_ms"] = median(bareP99);
    state.counters["failures"] = double(failures);
    if (failures != 0)
        state.SkipWithError("requests failed or the load client did not answer");
    // Throughput: above 1 is faster than the bare library.
    bench_report::setRatio(state, median(ours), median(bareRate));
}

// --- soak -------------------------------------------------------------------

struct SoakClient {
    const HttpTestServer &server;
    std::string login;
    std::string token;
    std::string cookie;
    httplib::Client http;
    std::map<int, long> &statuses;
    std::mutex &statusesMutex;

    SoakClient(const HttpTestServer &s, std::string l, std::map<int, long> &st, std::mutex &m)
        : server(s), login(std::move(l)), http("127.0.0.1", s.port()), statuses(st), statusesMutex(m)
    {
        http.set_keep_alive(true);
        http.set_connection_timeout(5);
        http.set_read_timeout(30);
    }

    int send(const char *method, const std::string &path, const std::string &body = {}, bool withCookie = false)
    {
        httplib::Request req;
        req.method = method;
        req.path = path;
        if (!token.empty())
            req.headers.emplace("Authorization", "Bearer " + token);
        if (withCookie && !cookie.empty())
            req.headers.emplace("Cookie", cookie);
        if (!body.empty()) {
            req.body = body;
            req.headers.emplace("Content-Type", "application/json");
        }
        auto r = http.send(req);
        const int status = r ? r->status : 0;
        {
            std::lock_guard lock(statusesMutex);
            ++statuses[status];
        }
        if (r && status == 200 && (path == "/api/v1/auth/login" || path == "/api/v1/auth/refresh")) {
            token = JsonValue::parse(r->body)["accessToken"].get<std::string>();
            const std::string set = r->get_header_value("Set-Cookie");
            cookie = set.substr(0, set.find(';'));
        }
        return status;
    }
    void logIn() { send("POST", "/api/v1/auth/login", JsonValue::object({{"login", login}, {"password", "pw"}}).dump()); }
};

void BM_Soak(benchmark::State &state)
{
    constexpr int kClients = 20;
    const char *env = std::getenv("ORVANTA_SOAK_SECONDS");
    const int seconds = env ? std::max(1, std::atoi(env)) : 120;
    HttpTestServer server(serverOptions());
    for (int i = 0; i < kClients; ++i)
        server.addUser(QStringLiteral("soak%1").arg(i), QStringLiteral("pw"));
    // A second year with databases, for the session switches of plain users.
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    server.request("PATCH", "/api/v1/session", mgr, R"({"year":2026})");
    server.request("GET", "/api/v1/session", mgr);
    server.request("PATCH", "/api/v1/session", mgr, R"({"year":2025})");

    for (auto _ : state) {
        std::map<int, long> statuses;
        std::mutex statusesMutex;
        std::atomic<long> operations{0};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c)
            threads.emplace_back([&, c] {
                SoakClient client(server, "soak" + std::to_string(c), statuses, statusesMutex);
                std::mt19937 random(unsigned(c) * 7919u);
                client.logIn();
                int year = 2025;
                while (std::chrono::steady_clock::now() < until) {
                    const int pick = int(random() % 100);
                    if (pick < 3) {
                        client.logIn();
                    } else if (pick < 8) {
                        client.send("POST", "/api/v1/auth/refresh", {}, true);
                    } else if (pick < 14) {
                        year = year == 2025 ? 2026 : 2025;
                        client.send("PATCH", "/api/v1/session", JsonValue::object({{"year", year}}).dump());
                    } else if (pick < 16) {
                        client.send("PATCH", "/api/v1/user-settings", R"({"worksheetZoom":1.25})");
                    } else if (pick < 50) {
                        client.send("GET", "/api/v1/session");
                    } else if (pick < 75) {
                        client.send("GET", "/api/v1/auth/me");
                    } else if (pick < 85) {
                        client.send("GET", "/api/v1/user-settings");
                    } else if (pick < 95) {
                        client.send("GET", "/api/v1/app-users/any");
                    } else {
                        client.send("GET", "/api/v1/health");
                    }
                    ++operations;
                }
            });
        for (auto &t : threads)
            t.join();
        long serverErrors = 0, noAnswer = 0, other = 0;
        for (const auto &[status, count] : statuses) {
            if (status >= 500)
                serverErrors += count;
            else if (status == 0)
                noAnswer += count;
            else if (status != 200)
                other += count;
        }
        state.SetIterationTime(seconds);
        state.counters["operations"] = double(operations);
        state.counters["ops_per_s"] = double(operations) / seconds;
        state.counters["status_5xx"] = double(serverErrors);
        state.counters["no_answer"] = double(noAnswer);
        state.counters["other_non_200"] = double(other);
    }
}

// The request log on its own: 16 threads each logging 20,000 lines of the
// request-line shape while the writer thread writes them, then a flush.
// Reports the wall time per line, all threads together.
void BM_RequestLogLines(benchmark::State &state)
{
    constexpr int kThreads = 16;
    constexpr int kLines = 20000;
    QTemporaryDir dir;
    AppLogger &log = AppLogger::instance();
    LogConfig config;
    config.maxFileSizeKb = 64 * 1024;
    log.init(config, dir.path());
    log.startWriterThread();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i)
                    log.debug(QStringLiteral("2026-12-27T12:00:00.000000  0:00:00.000100 GET     [200] /api/v1/session?t=%1&i=%2")
                                  .arg(t)
                                  .arg(i),
                              QStringLiteral("HttpServer"));
            });
        for (auto &th : threads)
            th.join();
        log.flush();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["ns_per_line"] = seconds * 1e9 / double(kThreads * kLines);
    }
    log.stopWriterThread();
    LogConfig off;
    off.enabled = false;
    log.init(off, QString());
}

} // namespace

BENCHMARK(BM_RequestLogLines)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Versus, AuthMe, std::string("/api/v1/auth/me"))
    ->Args({0, 1, 16})->Args({0, 1, 64})->Args({0, 0, 16})->Args({0, 0, 64})
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Versus, Session, std::string("/api/v1/session"))
    ->Args({0, 1, 16})->Args({0, 1, 64})->Args({1, 1, 64})->Args({0, 0, 16})->Args({0, 0, 64})
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    if (std::getenv(kClientVariable))
        return runLoadClient();
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
