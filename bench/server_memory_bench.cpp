// Resident memory of the server on 127.0.0.1 after many large requests and
// after the small ones that follow them, beside a bare cpp-httplib server
// with the same 16 workers that reads the same bodies as JSON and answers a
// fixed body, with the allocator left as it comes (an arena per thread, no
// trimming). Large requests are `.ovt` imports of about 2.7 MB sent by 16
// clients at once, so that every worker serves some; small ones are
// GET /health.
//
// Each scenario runs in a fresh process (this program started again), so no
// scenario inherits another's heap or allocator settings. Figures in MB:
// rss_start (server up, nothing served), rss_large (after the imports),
// rss_small (after the small requests), and the ratio of our rss_small to
// the bare one.
//   ORVANTA_MEMORY_IMPORTS=300 server_memory_bench   (the default is 96)
#include "bench_report.h"
#include "shared/data/json.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QDir>

#include <atomic>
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
    return Json{{"text", text}, {"mode", "replace"}}.dump();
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

Figures measure(int port, const httplib::Headers &headers)
{
    Figures f;
    f.start = residentMegabytes();
    const std::string body = largeImportBody();
    f.failures += spread(port, importCount(), [&](httplib::Client &c) {
        return c.Post("/api/v1/form-controls/ovt-import", headers, body, "application/json");
    });
    f.large = residentMegabytes();
    f.failures += spread(port, kSmallRequests, [&](httplib::Client &c) { return c.Get("/api/v1/health", headers); });
    f.small = residentMegabytes();
    return f;
}

Figures ours()
{
    HttpTestServer::Options options;
    options.workerThreads = kWorkers;
    options.prepareRoot = [](const QString &root) {
        FixtureYear year = FixtureYear::create(QDir(root).filePath(QStringLiteral("database/2025")));
        year.close();
    };
    HttpTestServer server(options);
    return measure(server.port(), HttpTestServer::bearer(server.loginAsManager()));
}

Figures bare()
{
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_payload_max_length(64u * 1024 * 1024);
    server.Post("/api/v1/form-controls/ovt-import", [](const httplib::Request &req, httplib::Response &res) {
        const Json body = Json::parse(req.body);
        res.set_content(Json{{"inserted", body.size()}}.dump(), "application/json");
    });
    server.Get("/api/v1/health", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"status":"ok"})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread loop([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();
    const Figures f = measure(port, {});
    server.stop();
    loop.join();
    return f;
}

// Runs this program again as the child of one scenario and reads its figures.
Figures inChild(const std::string &scenario)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::setenv(kChildVariable, scenario.c_str(), 1);
        ::execl("/proc/self/exe", "server_memory_bench", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Figures f;
    const size_t at = out.rfind("figures:");
    if (at == std::string::npos
        || std::sscanf(out.c_str() + at, "figures: %lf %lf %lf %ld", &f.start, &f.large, &f.small, &f.failures) != 4)
        f.failures = -1;
    return f;
}

std::map<std::string, Figures> &results()
{
    static std::map<std::string, Figures> r;
    return r;
}

void BM_ResidentMemory(benchmark::State &state, const std::string &scenario)
{
    Figures f;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f = inChild(scenario);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    results()[scenario] = f;
    state.counters["imports"] = importCount();
    state.counters["rss_start_MB"] = f.start;
    state.counters["rss_large_MB"] = f.large;
    state.counters["rss_small_MB"] = f.small;
    state.counters["failures"] = double(f.failures);
    if (f.failures != 0)
        state.SkipWithError("requests failed or the child gave no figures");
    if (scenario == "ours" && results().count("bare"))
        bench_report::setRatio(state, f.small, results()["bare"].small);
}

} // namespace

BENCHMARK_CAPTURE(BM_ResidentMemory, bare, std::string("bare"))->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ResidentMemory, ours, std::string("ours"))->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    if (const char *child = std::getenv(kChildVariable)) {
        QCoreApplication app(argc, argv);
        const Figures f = std::string(child) == "ours" ? ours() : bare();
        std::printf("figures: %.1f %.1f %.1f %ld\n", f.start, f.large, f.small, f.failures);
        std::fflush(stdout);
        // The server's log and worker threads end with the process.
        std::_Exit(0);
    }
    return bench_report::runAll(argc, argv);
}
