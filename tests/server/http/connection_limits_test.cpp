// What a client can hold of the server before its request is routed: bodies
// it sends, headers it sends slowly, connections it keeps open. Requests go
// over raw sockets, as an attacker's would, so that the server's answer can
// be read before the body is sent.
#include "support/http_test_harness.h"
#include "support/raw_http_client.h"

#include <QProcess>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string requestHead(const std::string &method, const std::string &path, const std::vector<std::string> &headers)
{
    std::string head = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const std::string &h : headers)
        head += h + "\r\n";
    return head + "\r\n";
}

} // namespace

// Bodies that must not be read are refused on their headers alone: the
// answer arrives while not one byte of the body has been sent, and the
// connection ends after it (the unread body is never parsed as a request).
TEST(ConnectionLimitsTest, BodiesAreRefusedBeforeTheyAreRead)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("u"), QStringLiteral("pw"));
    const std::string token = server.login(QStringLiteral("u"), QStringLiteral("pw"));
    const std::string bearer = "Authorization: Bearer " + token;
    const std::string huge = "Content-Length: 300000000";
    const std::string overCap = "Content-Length: " + std::to_string(16 * 1024 * 1024 + 1);

    struct Case {
        const char *name;
        std::string method, path;
        std::vector<std::string> headers;
        int status;
        std::string error;
    };
    const std::string noToken = "Требуется Authorization: Bearer";
    const std::vector<Case> cases = {
        {"anonymous 300 MB to a protected path", "PATCH", "/api/v1/session", {huge}, 401, noToken},
        {"anonymous body waiting for 100 Continue", "PATCH", "/api/v1/session", {huge, "Expect: 100-continue"}, 401,
         noToken},
        {"forged token", "POST", "/api/v1/app-users", {huge, "Authorization: Bearer a.b.c"}, 401,
         "Недействительный или просроченный токен"},
        {"gzip body to the login", "POST", "/api/v1/auth/login", {"Content-Length: 509000", "Content-Encoding: gzip"},
         415, "Сжатое тело запроса не принимается"},
        {"brotli body with a token", "PATCH", "/api/v1/session", {"Content-Length: 10", "Content-Encoding: br", bearer},
         415, "Сжатое тело запроса не принимается"},
        {"chunked body", "POST", "/api/v1/auth/login", {"Transfer-Encoding: chunked"}, 411,
         "Требуется заголовок Content-Length"},
        {"public path over the cap", "POST", "/api/v1/auth/login", {overCap}, 413, ""},
        {"protected path over the cap with a token", "PATCH", "/api/v1/session", {overCap, bearer}, 413, ""},
        {"length that is no number", "POST", "/api/v1/auth/login", {"Content-Length: 12x"}, 400,
         "Некорректный заголовок Content-Length"},
        {"outside the API", "POST", "/upload", {huge}, 413, ""},
        {"negative length", "POST", "/api/v1/auth/login", {"Content-Length: -5"}, 400,
         "Некорректный заголовок Content-Length"},
        {"two lengths that differ", "POST", "/api/v1/auth/login", {"Content-Length: 0", "Content-Length: 40"}, 400,
         "Некорректный заголовок Content-Length"},
        {"two lengths that differ, the first a body's", "POST", "/api/v1/auth/login",
         {"Content-Length: 40", "Content-Length: 4"}, 400, "Некорректный заголовок Content-Length"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.port());
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send(requestHead(c.method, c.path, c.headers)));
        const std::string answer = client.readAnswer();
        EXPECT_EQ(RawClient::status(answer), c.status) << answer;
        if (!c.error.empty()) {
            EXPECT_EQ(RawClient::body(answer), "{\"error\":\"" + c.error + "\"}") << answer;
        }
        EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
        EXPECT_TRUE(client.waitClosed());
    }

    // A body within the cap still arrives whole.
    const auto r = server.request("PATCH", "/api/v1/session", HttpTestServer::bearer(token),
                                  R"({"activeSubReportId":null})");
    EXPECT_EQ(r.status, 200) << r.body;
}

// The header phase of a request has one deadline and one size limit, however
// slowly or quickly the client sends.
TEST(ConnectionLimitsTest, HeaderPhaseHasADeadlineAndASizeLimit)
{
    HttpTestServer::Options options;
    options.adjustStart = [](ServerStartOptions &start) {
        start.http.limits.headerDeadline = std::chrono::milliseconds(600);
    };
    HttpTestServer server(options);

    {
        // One header line every 100 ms: each read comes well within the
        // per-read time-out, yet the request never completes.
        RawClient slow(server.port());
        ASSERT_TRUE(slow.send("GET /api/v1/health HTTP/1.1\r\n"));
        bool closed = false;
        for (int i = 0; i < 100 && !closed; ++i) {
            slow.send("X-Slow-" + std::to_string(i) + ": 1\r\n");
            closed = slow.waitClosed(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(closed) << "the slow client still holds its connection";
        EXPECT_EQ(slow.readAnswer(std::chrono::milliseconds(0)).find("200 OK"), std::string::npos);
    }
    {
        // Headers beyond 64 KiB end the connection before they are stored.
        RawClient flood(server.port());
        std::string head = "GET /api/v1/health HTTP/1.1\r\n";
        for (int i = 0; i < 2000; ++i)
            head += "X-Flood-" + std::to_string(i) + ": " + std::string(60, 'x') + "\r\n";
        flood.send(head);
        EXPECT_TRUE(flood.waitClosed());
        EXPECT_EQ(flood.readAnswer(std::chrono::milliseconds(0)).find("200 OK"), std::string::npos);
    }
    // A prompt client is unaffected.
    RawClient prompt(server.port());
    prompt.send(requestHead("GET", "/api/v1/health", {}));
    EXPECT_EQ(RawClient::status(prompt.readAnswer()), 200);
}

// 200 clients of one address that send their headers slowly hold at most
// their address's share of the worker threads; the others answer 503 at
// once, and a client of another address is served.
TEST(ConnectionLimitsTest, SlowClientsOfOneAddressLeaveOthersServed)
{
    HttpTestServer::Options options;
    options.workerThreads = 128; // as the server runs by default
    HttpTestServer server(options);

    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawClient>(server.port(), "127.0.0.2"));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send("GET /api/v1/health HTTP/1.1\r\nX-Slow: 1\r\n");
    }
    int refused = 0;
    for (auto &c : slow) {
        const std::string answer = c->readAnswer(std::chrono::milliseconds(200));
        if (RawClient::status(answer) == 503)
            ++refused;
    }
    EXPECT_EQ(refused, 200 - ConnectionLimits{}.maxConnectionsPerAddress);

    const auto started = std::chrono::steady_clock::now();
    httplib::Client client("127.0.0.1", server.port());
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    const auto health = client.Get("/api/v1/health");
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    std::printf("GET /health beside 200 slow clients: %.2f ms\n", ms);
}

// 128 clients from two addresses (within each address's share) send their
// login headers and then a body byte now and then: slow bodies hold only
// part of the workers and are cut off, so the server keeps answering.
TEST(ConnectionLimitsTest, SlowBodiesLeaveWorkersForOthers)
{
    HttpTestServer::Options options;
    options.workerThreads = 128;
    HttpTestServer server(options);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (const char *address : {"127.0.0.3", "127.0.0.4"}) {
        for (int i = 0; i < 64; ++i) {
            slow.push_back(std::make_unique<RawClient>(server.port(), address));
            ASSERT_TRUE(slow.back()->connected());
            slow.back()->send(requestHead("POST", "/api/v1/auth/login",
                                          {"Content-Type: application/json", "Content-Length: 100"}) + "{");
        }
    }
    for (int round = 0; round < 3; ++round) {
        httplib::Client client("127.0.0.1", server.port());
        client.set_connection_timeout(2);
        client.set_read_timeout(2);
        const auto health = client.Get("/api/v1/health");
        ASSERT_TRUE(health) << "round " << round;
        EXPECT_EQ(health->status, 200);
        for (auto &c : slow)
            c->send(" ");
    }
    // Every slow body ends, cut off by its deadline.
    for (auto &c : slow)
        EXPECT_TRUE(c->waitClosed(std::chrono::seconds(15)));
}

TEST(ConnectionLimitsTest, ListenBacklogIsRaised)
{
    HttpTestServer server;
    QProcess ss;
    ss.start(QStringLiteral("ss"), {QStringLiteral("-ltnH"), QStringLiteral("sport = :%1").arg(server.port())});
    if (!ss.waitForStarted() || !ss.waitForFinished())
        GTEST_SKIP() << "ss is not available";
    // "LISTEN 0 <backlog> 127.0.0.1:<port> …"
    const QStringList fields = QString::fromUtf8(ss.readAllStandardOutput()).simplified().split(u' ');
    ASSERT_GE(fields.size(), 3) << fields.join(u' ').toStdString();
    EXPECT_EQ(fields[2].toInt(), ConnectionLimits{}.listenBacklog);
}
