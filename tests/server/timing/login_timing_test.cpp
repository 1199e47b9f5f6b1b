// A wrong password costs the same for a login that exists and for one that
// does not (or has no password): the hashing work is equal, and so, within
// a tenth, is the process time spent on each kind of attempt. Run alone.
#include "core/utils/crypto_utils.h"
#include "features/users/data/app_user_password_codec.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>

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
    std::map<std::string, double> cpu;
    std::map<std::string, quint64> work;
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        for (const auto &[name, body] : kinds) {
            const quint64 workBefore = crypto::pbkdf2IterationsSoFar();
            const double before = processCpuSeconds();
            const auto r = server.request("POST", "/api/v1/auth/login", {}, body);
            cpu[name] += processCpuSeconds() - before;
            work[name] += crypto::pbkdf2IterationsSoFar() - workBefore;
            ASSERT_EQ(r.status, 401) << name << ": " << r.body;
        }
    }
    const std::string reference = kinds.front().first;
    for (const auto &[name, body] : kinds) {
        std::printf("%-45s %.2f ms CPU, %llu iterations per attempt\n", name.c_str(), cpu[name] * 1000 / kRounds,
                    static_cast<unsigned long long>(work[name] / kRounds));
        EXPECT_EQ(work[name], work[reference]) << name;
        EXPECT_NEAR(cpu[name] / cpu[reference], 1.0, 0.10) << name;
    }
    EXPECT_EQ(work[reference], quint64(kRounds) * 40000);
}
