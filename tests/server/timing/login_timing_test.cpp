// A wrong password costs the same for a login that exists and for one that
// does not (or has no password): the same hashing, with the same number of
// iterations, runs for each kind. The process time of each kind is compared
// in bench/server_login_bench.cpp, where a busy machine cannot fail a run.
#include "core/utils/crypto_utils.h"
#include "features/users/data/app_user_password_codec.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

TEST(LoginTimingTest, UnknownAndKnownLoginsCostTheSame)
{
    HttpTestServer::Options options;
    options.adjustStart = [](ServerStartOptions &start) {
        // Only the cost is compared here, not the slowing down.
        start.loginLimits.freeFailuresPerLogin = 1000000;
        start.loginLimits.freeFailuresPerAddress = 1000000;
    };
    HttpTestServer server(options);
    AppUserPasswordCodec::setIterations(40000);
    server.addUser(QStringLiteral("anna"), QStringLiteral("right"));
    server.addUser(QStringLiteral("nopass"), QString());

    const std::vector<std::pair<std::string, std::string>> kinds = {
        {"known login, wrong password", R"({"login":"anna","password":"wrong"})"},
        {"unknown login", R"({"login":"nobody","password":"wrong"})"},
        {"login without a password", R"({"login":"nopass","password":"wrong"})"},
        {"login without a password, empty password", R"({"login":"nopass","password":""})"},
    };
    constexpr int kRounds = 3;
    std::map<std::string, quint64> work;
    for (int round = 0; round < kRounds; ++round)
        for (const auto &[name, body] : kinds) {
            const quint64 before = crypto::pbkdf2IterationsSoFar();
            const auto r = server.request("POST", "/api/v1/auth/login", {}, body);
            work[name] += crypto::pbkdf2IterationsSoFar() - before;
            ASSERT_EQ(r.status, 401) << name << ": " << r.body;
        }
    for (const auto &[name, body] : kinds)
        EXPECT_EQ(work[name], quint64(kRounds) * 40000) << name << ": one hashing of the stored strength per attempt";
}
