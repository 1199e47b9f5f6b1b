// A wrong password costs the same for a login that exists and for one that
// does not (or has no password): the hashing work is equal, and so, within
// a tenth, is the process time spent on each kind of attempt. Run alone.
#include "core/utils/crypto_utils.h"
#include "features/users/data/app_user_password_codec.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <vector>

namespace {

double processCpuSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

TEST(LoginTimingTest, UnknownAndKnownLoginsCostTheSame)
{
    HttpTestServer::Options options;
    options.adjustStart = [](ServerStartOptions &start) {
        // Only the cost is measured here, not the slowing down.
        start.loginLimits.freeFailuresPerLogin = 1000000;
        start.loginLimits.freeFailuresPerAddress = 1000000;
    };
    HttpTestServer server(options);
    // Strong enough that hashing outweighs everything else of a request.
    AppUserPasswordCodec::setIterations(40000);
    server.addUser(QStringLiteral("anna"), QStringLiteral("right"));
    server.addUser(QStringLiteral("nopass"), QString());

    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"known login, wrong password", R"({"login":"anna","password":"wrong"})"},
        {"unknown login", R"({"login":"nobody","password":"wrong"})"},
        {"login without a password", R"({"login":"nopass","password":"wrong"})"},
        {"login without a password, empty password", R"({"login":"nopass","password":""})"},
    };
    // The process time of one attempt is noisy on a busy machine: each kind
    // is measured in every position of a round (the order rotates), its
    // median compared, and a measurement that misses is taken once more.
    constexpr int kRounds = 24;
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers our own code runs several times slower while the
    // hashing library is not instrumented: the rest of a request weighs far
    // more than in the real program, so the times only have to be of one
    // order there. The equal hashing work is checked exactly either way.
    constexpr double kTolerance = 0.5;
#else
    constexpr double kTolerance = 0.10;
#endif
    const std::string reference = kinds.front().first;
    std::map<std::string, quint64> work;
    std::map<std::string, double> median;
    for (int pass = 0; pass < 3; ++pass) {
        std::map<std::string, std::vector<double>> samples;
        work.clear();
        for (int round = 0; round < kRounds; ++round) {
            for (size_t k = 0; k < kinds.size(); ++k) {
                const auto &[name, body] = kinds[(k + size_t(round)) % kinds.size()];
                const quint64 workBefore = crypto::pbkdf2IterationsSoFar();
                const double before = processCpuSeconds();
                const auto r = server.request("POST", "/api/v1/auth/login", {}, body);
                samples[name].push_back(processCpuSeconds() - before);
                work[name] += crypto::pbkdf2IterationsSoFar() - workBefore;
                ASSERT_EQ(r.status, 401) << name << ": " << r.body;
            }
        }
        bool within = true;
        for (auto &[name, values] : samples) {
            std::sort(values.begin(), values.end());
            median[name] = values[values.size() / 2];
        }
        for (const auto &[name, body] : kinds)
            within = within && std::fabs(median[name] / median[reference] - 1.0) <= kTolerance;
        if (within)
            break;
    }
    for (const auto &[name, body] : kinds) {
        std::printf("%-45s %.2f ms CPU (median), %llu iterations per attempt\n", name.c_str(), median[name] * 1000,
                    static_cast<unsigned long long>(work[name] / kRounds));
        EXPECT_EQ(work[name], work[reference]) << name;
        EXPECT_NEAR(median[name] / median[reference], 1.0, kTolerance) << name;
    }
    EXPECT_EQ(work[reference], quint64(kRounds) * 40000);
}
