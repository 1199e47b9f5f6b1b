// GET /health latency while 128 connections from two loopback addresses
// (64 each) hold login requests whose body trickles in: headers with
// Content-Length 100, then a byte now and then. Our server runs 128 workers
// as it does by default; beside it the bare cpp-httplib server with 128
// workers under the same attack. Each probe is a fresh connection, as a
// monitor's would be, with a 1 s time-out; a probe that times out counts
// as 1000 ms and in `timeouts`. Reports p50, p99 and the largest latency.
#include "bench_report.h"
#include "support/http_test_harness.h"
#include "support/raw_http_client.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWorkers = 128;
constexpr int kSlowPerAddress = 64;
constexpr int kProbes = 100;
constexpr auto kProbeTimeout = std::chrono::seconds(1);

struct Probes {
    std::vector<double> ms;
    int timeouts = 0;
};

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

// Opens the attack, then probes /health `count` times, a trickled byte on
// every slow connection after every tenth probe.
Probes probeUnderAttack(int port, int count)
{
    std::vector<std::unique_ptr<RawClient>> slow;
    for (const char *address : {"127.0.0.3", "127.0.0.4"})
        for (int i = 0; i < kSlowPerAddress; ++i) {
            slow.push_back(std::make_unique<RawClient>(port, address));
            slow.back()->send("POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
        }
    Probes probes;
    for (int i = 0; i < count; ++i) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(kProbeTimeout);
        client.set_read_timeout(kProbeTimeout);
        const auto start = std::chrono::steady_clock::now();
        const auto answer = client.Get("/api/v1/health");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!answer || answer->status != 200) {
            ++probes.timeouts;
            probes.ms.push_back(1000.0);
        } else {
            probes.ms.push_back(ms);
        }
        if (std::getenv("ORVANTA_PROBE_TRACE"))
            std::fprintf(stderr, "probe %d: %.2f ms\n", i, ms);
        if (i % 10 == 9)
            for (auto &c : slow)
                c->send(" ");
    }
    std::sort(probes.ms.begin(), probes.ms.end());
    return probes;
}

std::map<std::string, double> g_bareP99;

void report(benchmark::State &state, const Probes &p, double seconds, const std::string &name)
{
    state.SetIterationTime(seconds);
    state.counters["p50_ms"] = percentile(p.ms, 0.50);
    state.counters["p99_ms"] = percentile(p.ms, 0.99);
    state.counters["max_ms"] = p.ms.empty() ? 0 : p.ms.back();
    state.counters["timeouts"] = p.timeouts;
    state.counters["over_100ms"] = double(std::count_if(p.ms.begin(), p.ms.end(), [](double v) { return v > 100; }));
    if (name == "ours" && g_bareP99.count("bare"))
        bench_report::setRatio(state, percentile(p.ms, 0.99), g_bareP99["bare"]);
    if (name == "bare")
        g_bareP99["bare"] = percentile(p.ms, 0.99);
}

void BM_HealthUnderSlowBodies_Bare(benchmark::State &state)
{
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.Get("/api/v1/health", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(R"({"status":"ok"})", "application/json");
    });
    server.Post("/api/v1/auth/login", [](const httplib::Request &, httplib::Response &res) { res.status = 401; });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread loop([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();
    Probes p;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        p = probeUnderAttack(port, 10); // each probe of the bare server waits out its time-out
    report(state, p, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), "bare");
    server.stop();
    loop.join();
}

void BM_HealthUnderSlowBodies_Ours(benchmark::State &state)
{
    HttpTestServer::Options options;
    options.workerThreads = kWorkers;
    HttpTestServer server(options);
    Probes p;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        p = probeUnderAttack(server.port(), kProbes);
    report(state, p, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), "ours");
}

} // namespace

BENCHMARK(BM_HealthUnderSlowBodies_Bare)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HealthUnderSlowBodies_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
