// What one failed login costs the server, per kind of attempt, against a
// wrong password for a login that exists (the "bare" here: the attempt the
// others must not be told apart from). Each repetition makes one attempt of
// each, interleaved, and the process time spent on each is compared: the
// ratio should stay near 1 for every kind.
#include "bench_report.h"

#include "features/users/data/app_user_password_codec.h"
#include "support/http_test_harness.h"

#include <QCoreApplication>

#include <ctime>
#include <memory>

namespace {

double processCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

HttpTestServer &server()
{
    static std::unique_ptr<HttpTestServer> instance = [] {
        HttpTestServer::Options options;
        options.adjustStart = [](ServerStartOptions &start) {
            start.loginLimits.freeFailuresPerLogin = 1000000;
            start.loginLimits.freeFailuresPerAddress = 1000000;
        };
        auto s = std::make_unique<HttpTestServer>(options);
        // Strong enough that hashing outweighs everything else of a request.
        AppUserPasswordCodec::setIterations(40000);
        s->addUser(QStringLiteral("anna"), QStringLiteral("right"));
        s->addUser(QStringLiteral("nopass"), QString());
        return s;
    }();
    return *instance;
}

double attempt(const std::string &body)
{
    const double before = processCpuSeconds();
    const auto r = server().request("POST", "/api/v1/auth/login", {}, body);
    benchmark::DoNotOptimize(r.status);
    return processCpuSeconds() - before;
}

void BM_FailedLoginCost(benchmark::State &state, std::string body)
{
    const std::string reference = R"({"login":"anna","password":"wrong"})";
    double ours = 0, bare = 0;
    for (auto _ : state) {
        const double r = attempt(reference);
        const double o = attempt(body);
        bare += r;
        ours += o;
        state.SetIterationTime(o);
    }
    bench_report::setRatio(state, ours, bare);
}

BENCHMARK_CAPTURE(BM_FailedLoginCost, UnknownLogin, std::string(R"({"login":"nobody","password":"wrong"})"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FailedLoginCost, LoginWithoutAPassword, std::string(R"({"login":"nopass","password":"wrong"})"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FailedLoginCost, LoginWithoutAPasswordEmptyPassword,
                  std::string(R"({"login":"nopass","password":""})"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench_report::runAll(argc, argv);
}
