// Load on a real server on 127.0.0.1: 64 keep-alive connections, each on its
// own thread, sending a fixed number of requests. Reports requests per second
// and the 50th and 99th percentile latency of single requests.
#include "support/http_test_harness.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kConnections = 64;
constexpr int kRequestsPerConnection = 1500;

struct LoadResult {
    double seconds = 0;
    long requests = 0;
    long failures = 0;
    std::vector<double> latenciesMs;
};

LoadResult runLoad(int port, const std::string &path, const httplib::Headers &headers)
{
    std::vector<std::vector<double>> perThread(kConnections);
    std::atomic<long> failures{0};
    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < kConnections; ++t) {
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

void report(benchmark::State &state, const LoadResult &r)
{
    state.SetIterationTime(r.seconds);
    state.counters["req_per_s"] = double(r.requests) / r.seconds;
    state.counters["p50_ms"] = percentile(r.latenciesMs, 0.50);
    state.counters["p99_ms"] = percentile(r.latenciesMs, 0.99);
    state.counters["failures"] = double(r.failures);
}

HttpTestServer::Options serverOptions(bool logging)
{
    HttpTestServer::Options o;
    o.workerThreads = kConnections + 32;
    o.adjustSettings = [logging](AppRuntimeConfig &c) { c.logs.enabled = logging; };
    return o;
}

void BM_Health(benchmark::State &state)
{
    HttpTestServer server(serverOptions(state.range(0) != 0));
    for (auto _ : state)
        report(state, runLoad(server.port(), "/api/v1/health", {}));
}

void BM_AuthMe(benchmark::State &state)
{
    HttpTestServer server(serverOptions(state.range(0) != 0));
    server.addUser(QStringLiteral("bench"), QStringLiteral("pw"));
    const auto headers = HttpTestServer::bearer(server.login(QStringLiteral("bench"), QStringLiteral("pw")));
    for (auto _ : state)
        report(state, runLoad(server.port(), "/api/v1/auth/me", headers));
}

} // namespace

// Argument: 1 with the per-request DEBUG log line written, 0 with the log off.
BENCHMARK(BM_Health)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuthMe)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
