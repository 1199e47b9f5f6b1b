// Resident memory of the server on 127.0.0.1 after many large requests and
// after the small ones that follow them, beside a bare cpp-httplib server
// with the same 16 workers that reads the same bodies as JSON and answers a
// fixed body, with the allocator set as ours sets it (four shared arenas,
// trimmed once a large body is answered). Large requests are `.ovt` imports
// of about 2.7 MB sent by 16 clients at once, so that every worker serves
// some; small ones are GET /health.
//
// Each server runs in a fresh process of its own (this program started
// again), so no scenario inherits another's heap or allocator settings, and
// the clients run in this process, so their buffers are not counted. Ours
// and the bare server take turns rep by rep. Figures in MB: rss_start
// (server up, nothing served), rss_large (after the imports), rss_small
// (after the small requests), and the ratio of our rss_small to the bare
// one.
//   ORVANTA_MEMORY_IMPORTS=300 server_memory_bench   (the default is 96)
#include "bench_child.h"
#include "bench_report.h"
#include "support/json_value.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench_report::median;

constexpr int kWorkers = 16;
constexpr int kClients = 16;
constexpr int kSmallRequests = 4000;
constexpr char kChildVariable[] = "ORVANTA_MEMORY_CHILD";

int importCount()
{
    const char *text = std::getenv("ORVANTA_MEMORY_IMPORTS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 96;
}

double residentMegabytes()
{
    double kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                kb = std::atof(line + 6);
        std::fclose(f);
    }
    return kb / 1024.0;
}

// About 2.7 MB of control lines of the fixture year's first form.
std::string largeImportBody()
{
    std::string text;
    for (int i = 0; text.size() < 2'700'000; ++i)
        text += "\"Ф11\",\"(1000)\",\"СТР1ГР3\",\"=\",\"СТР2ГР3\",\"\",\"Проверка строки " + std::to_string(i) + "\"\n";
    return JsonValue::object({{"text", text}, {"mode", "replace"}}).dump();
}

// `count` calls spread over kClients keep-alive connections; the number of
// answers other than 200.
long spread(int port, int count, const std::function<httplib::Result(httplib::Client &)> &call)
{
    std::atomic<int> next{0};
    std::atomic<long> failures{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(300);
            while (next.fetch_add(1) < count) {
                const httplib::Result r = call(client);
                if (!r || r->status != 200)
                    ++failures;
            }
        });
    for (std::thread &t : clients)
        t.join();
    return failures.load();
}

struct Figures {
    double start = 0, large = 0, small = 0;
    long failures = 0;
};

// --- the server's side: a child process -----------------------------------
//
// The child starts its server, writes "port <port> <token>" and then answers
// each "rss" read from its standard input with "rss <MB>", until "quit".
// Only the server lives in it: the clients' buffers are not counted.

void serveCommands(int port, const std::string &token)
{
    std::printf("port %d %s\n", port, token.empty() ? "-" : token.c_str());
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "rss", 3) == 0) {
            std::printf("rss %.1f\n", residentMegabytes());
            std::fflush(stdout);
        } else if (std::strncmp(line, "quit", 4) == 0) {
            break;
        }
    }
}

void serveOurs()
{
    HttpTestServer::Options options;
    options.workerThreads = kWorkers;
    options.prepareRoot = [](const QString &root) {
        FixtureYear year = FixtureYear::create(QDir(root).filePath(QStringLiteral("database/2025")));
        year.close();
    };
    HttpTestServer server(options);
    serveCommands(server.port(), server.loginAsManager());
}

// The bare library with what ours does to its allocator and nothing more:
// a few shared arenas, and the memory of a large body given back once it
// is answered.
void serveBare()
{
    ::mallopt(M_ARENA_MAX, 4);
    constexpr size_t kLargeBody = 512 * 1024;
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_payload_max_length(64u * 1024 * 1024);
    server.Post("/api/v1/form-controls/ovt-import", [](const httplib::Request &req, httplib::Response &res) {
        {
            const JsonValue body = JsonValue::parse(req.body);
            res.set_content(JsonValue::object({{"inserted", body.size()}}).dump(), "application/json");
        }
        if (req.body.size() >= kLargeBody)
            ::malloc_trim(0);
    });
    server.Get("/api/v1/health", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"status":"ok"})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread loop([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();
    serveCommands(port, std::string());
    server.stop();
    loop.join();
}

// --- the clients' side: this process ---------------------------------------

// A server scenario in a child process (this program started again), with
// pipes to its standard input and output.
class ServerChild {
public:
    explicit ServerChild(const std::string &scenario) : _child(kChildVariable, scenario, "server_memory_bench")
    {
        if (!_child.started())
            return;
        char token[4096] = {};
        char line[4200];
        while (std::fgets(line, sizeof line, _child.output())) {
            if (std::sscanf(line, "port %d %4095s", &_port, token) == 2)
                break;
        }
        if (std::strcmp(token, "-") != 0 && token[0])
            _headers = HttpTestServer::bearer(token);
    }
    ~ServerChild()
    {
        if (_child.started())
            _child.send("quit");
    }
    int port() const { return _port; }
    const httplib::Headers &headers() const { return _headers; }
    double rss()
    {
        if (!_child.started())
            return -1;
        _child.send("rss");
        char line[128];
        double mb = -1;
        while (std::fgets(line, sizeof line, _child.output()))
            if (std::sscanf(line, "rss %lf", &mb) == 1)
                break;
        return mb;
    }

private:
    bench_report::BenchChild _child;
    int _port = 0;
    httplib::Headers _headers;
};

Figures measure(const std::string &scenario, const std::string &body)
{
    ServerChild server(scenario);
    Figures f;
    if (server.port() <= 0) {
        f.failures = -1;
        return f;
    }
    f.start = server.rss();
    f.failures += spread(server.port(), importCount(), [&](httplib::Client &c) {
        return c.Post("/api/v1/form-controls/ovt-import", server.headers(), body, "application/json");
    });
    f.large = server.rss();
    f.failures += spread(server.port(), kSmallRequests,
                         [&](httplib::Client &c) { return c.Get("/api/v1/health", server.headers()); });
    f.small = server.rss();
    return f;
}


// Ours and the bare server, each in a fresh process per rep, in turn (the
// one or the other first); the figures are the medians over the reps, the
// ratio that of the rss_small medians.
void BM_ResidentMemory(benchmark::State &state)
{
    const std::string body = largeImportBody();
    std::vector<double> oursStart, oursLarge, oursSmall, bareStart, bareLarge, bareSmall;
    long failures = 0;
    bool oursFirst = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto run = [&](bool isOurs) {
            const Figures f = measure(isOurs ? "ours" : "bare", body);
            (isOurs ? oursStart : bareStart).push_back(f.start);
            (isOurs ? oursLarge : bareLarge).push_back(f.large);
            (isOurs ? oursSmall : bareSmall).push_back(f.small);
            failures += f.failures < 0 ? 1000000 : f.failures;
        };
        run(oursFirst);
        run(!oursFirst);
        oursFirst = !oursFirst;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["imports"] = importCount();
    state.counters["rss_start_MB"] = median(oursStart);
    state.counters["rss_large_MB"] = median(oursLarge);
    state.counters["rss_small_MB"] = median(oursSmall);
    state.counters["bare_rss_start_MB"] = median(bareStart);
    state.counters["bare_rss_large_MB"] = median(bareLarge);
    state.counters["bare_rss_small_MB"] = median(bareSmall);
    state.counters["failures"] = double(failures);
    if (failures != 0)
        state.SkipWithError("requests failed or a server child did not start");
    bench_report::setRatio(state, median(oursSmall), median(bareSmall));
}

} // namespace

BENCHMARK(BM_ResidentMemory)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    if (const char *child = std::getenv(kChildVariable)) {
        QCoreApplication app(argc, argv);
        if (std::string(child) == "ours")
            serveOurs();
        else
            serveBare();
        std::fflush(stdout);
        // The server's log and worker threads end with the process.
        std::_Exit(0);
    }
    return bench_report::runAll(argc, argv);
}
