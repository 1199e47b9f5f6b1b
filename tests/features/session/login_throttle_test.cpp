// Repeated failed logins are slowed down per login and per client address,
// whether the login exists or not.
#include "server/auth/login_throttle.h"
#include "support/http_test_harness.h"
#include "support/raw_http_client.h"

#include <gtest/gtest.h>

namespace {

std::string loginBody(const char *login, const char *password)
{
    return JsonValue::object({{"login", login}, {"password", password}}).dump();
}

// One login over a raw socket from the given loopback address.
int loginFrom(const HttpTestServer &server, const char *address, const char *login, const char *password)
{
    RawClient client(server.port(), address);
    const std::string body = loginBody(login, password);
    client.send("POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
                + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    return RawClient::status(client.readAnswer());
}

} // namespace

TEST(LoginThrottleTest, RepeatedFailuresOfOneLoginAreRefused)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("anna"), QStringLiteral("right"));
    std::vector<int> statuses;
    for (int i = 0; i < 20; ++i)
        statuses.push_back(server.request("POST", "/api/v1/auth/login", {}, loginBody("anna", "wrong")).status);
    // Five free failures, then refusals that hash nothing.
    EXPECT_EQ(std::vector<int>(statuses.begin(), statuses.begin() + 5), std::vector<int>(5, 401));
    EXPECT_EQ(std::vector<int>(statuses.begin() + 5, statuses.end()), std::vector<int>(15, 429));

    // The right password does not get through the wait either.
    const auto right = server.request("POST", "/api/v1/auth/login", {}, loginBody("ANNA ", "right"));
    EXPECT_EQ(right.status, 429);
    EXPECT_FALSE(right.header("Retry-After").empty());
    EXPECT_TRUE(right.answer()["error"].get<std::string>().starts_with("Слишком много неудачных попыток входа"));

    // A login that does not exist is slowed down alike, so refusals tell
    // nothing either; another login from the same address still passes.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(server.request("POST", "/api/v1/auth/login", {}, loginBody("nobody", "x")).status, 401);
    EXPECT_EQ(server.request("POST", "/api/v1/auth/login", {}, loginBody("nobody", "x")).status, 429);
    server.addUser(QStringLiteral("boris"), QStringLiteral("pw"));
    EXPECT_FALSE(server.login(QStringLiteral("boris"), QStringLiteral("pw")).empty());
}

TEST(LoginThrottleTest, ManyFailuresOfOneAddressAreRefusedThere)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("anna"), QStringLiteral("pw"));
    // Guesses spread over many logins from one address.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(loginFrom(server, "127.0.0.7", ("guess" + std::to_string(i)).c_str(), "x"), 401);
    EXPECT_EQ(loginFrom(server, "127.0.0.7", "guess-next", "x"), 429);
    EXPECT_EQ(loginFrom(server, "127.0.0.7", "anna", "pw"), 429);
    // Another address is not affected.
    EXPECT_EQ(loginFrom(server, "127.0.0.8", "anna", "pw"), 200);
}

TEST(LoginThrottleTest, WaitsDoubleAndEnd)
{
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    LoginLimits limits;
    limits.freeFailuresPerLogin = 2;
    LoginThrottle throttle(limits, [&] { return now; });
    const QString login = QStringLiteral("anna");
    EXPECT_FALSE(throttle.refusal(login, "a"));
    throttle.recordFailure(login, "a");
    EXPECT_FALSE(throttle.refusal(login, "a"));
    throttle.recordFailure(login, "a"); // the free failures are spent
    EXPECT_EQ(throttle.refusal(QStringLiteral(" ANNA"), "a"), std::chrono::milliseconds(1000));
    EXPECT_FALSE(throttle.refusal(login, "b")) << "another address is not locked out";
    now += std::chrono::milliseconds(1000);
    EXPECT_FALSE(throttle.refusal(login, "a"));
    throttle.recordFailure(login, "a");
    EXPECT_EQ(throttle.refusal(login, "a"), std::chrono::milliseconds(2000));
    now += std::chrono::milliseconds(2000);
    throttle.recordSuccess(login, "a");
    throttle.recordFailure(login, "a");
    EXPECT_FALSE(throttle.refusal(login, "a")) << "a success starts the count again";
}

TEST(LoginThrottleTest, HashingsAtOnceAreBounded)
{
    LoginLimits limits;
    limits.concurrentHashings = 2;
    limits.hashingQueueWait = std::chrono::milliseconds(50);
    LoginThrottle throttle(limits);
    bool third = true;
    throttle.withHashingSlot([&] {
        throttle.withHashingSlot([&] {
            // Both slots taken: a third waits its queue time and gives up.
            third = throttle.withHashingSlot([] {});
        });
    });
    EXPECT_FALSE(third);
    EXPECT_TRUE(throttle.withHashingSlot([] {}));
}

// Failures of the service manager's login from one address keep the real
// manager at another address out no longer.
TEST(LoginThrottleTest, OneAddressDoesNotLockALoginForTheOthers)
{
    HttpTestServer server;
    for (int i = 0; i < 8; ++i)
        loginFrom(server, "127.0.0.9", "manager", "wrong");
    EXPECT_EQ(loginFrom(server, "127.0.0.9", "manager", "manager-secret"), 429);
    EXPECT_EQ(loginFrom(server, "127.0.0.10", "manager", "manager-secret"), 200);
}
