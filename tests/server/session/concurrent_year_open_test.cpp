// Many callers whose first request opens a year that has no databases yet,
// all at the same moment: every one is served.
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

TEST(ConcurrentYearOpenTest, ThirtyFirstOpensOfANewYearAllSucceed)
{
    constexpr int kCallers = 30;
    HttpTestServer::Options options;
    options.workerThreads = kCallers + 8;
    HttpTestServer server(options);
    std::vector<httplib::Headers> callers;
    for (int i = 0; i < kCallers; ++i) {
        const QString login = QStringLiteral("boss%1").arg(i);
        server.addUser(login, QStringLiteral("pw"), AppUserType::supervisor);
        callers.push_back(HttpTestServer::bearer(server.login(login, QStringLiteral("pw"))));
    }
    for (const int year : {2031, 2032, 2033}) {
        SCOPED_TRACE(year);
        for (const auto &caller : callers)
            ASSERT_EQ(
                server.request("PATCH", "/api/v1/session", caller, JsonValue::object({{"year", year}}).dump()).status,
                200);

        std::barrier start(kCallers);
        std::atomic<int> served{0};
        std::vector<std::string> failures(kCallers);
        std::vector<std::thread> threads;
        for (int i = 0; i < kCallers; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                const auto r = server.request("GET", "/api/v1/session", callers[i]);
                if (r.status == 200)
                    ++served;
                else
                    failures[i] = std::to_string(r.status) + " " + r.body;
            });
        for (auto &t : threads)
            t.join();
        EXPECT_EQ(served, kCallers);
        for (const std::string &f : failures)
            EXPECT_TRUE(f.empty()) << f;
    }
}
