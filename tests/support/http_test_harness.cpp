/*
 * Runs a real server inside the test process, on its own thread, over a temporary root. The
 * constructor turns the options into settings and start options, and launch() starts the listener
 * from them; restart() goes through launch() again with the saved settings and the former port.
 * Requests travel over loopback connections, while addUser() writes to the server's database
 * directly.
 */
#include "http_test_harness.h"

#include "core/utils/crypto_utils.h"
#include "features/users/data/app_user_password_codec.h"
#include "features/users/data/local_users_repository.h"
#include "server/server_context.h"

#include <gtest/gtest.h>

#include <chrono>

std::string HttpTestServer::Result::header(const std::string &name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

JsonValue HttpTestServer::Result::answer() const
{
    return JsonValue::parseOrNull(body);
}

HttpTestServer::HttpTestServer() : HttpTestServer(Options{})
{
}

HttpTestServer::HttpTestServer(Options options) : _options(std::move(options))
{
    // Full-strength hashing costs a second per login; tests only need the format.
    AppUserPasswordCodec::setIterations(1000);
    _appRoot = _dir.path();
    if (_options.prepareRoot)
        _options.prepareRoot(_appRoot);

    AppRuntimeConfig config = AppRuntimeConfig::defaults();
    config.year = _options.year;
    // An empty password stays empty instead of becoming the hash of an empty string.
    config.managerPassword =
        _options.managerPassword.isEmpty() ? QString() : crypto::hashSecret(_options.managerPassword, 1000);
    config.server.corsAllowedOrigins = _options.corsAllowedOrigins;
    if (_options.adjustSettings)
        _options.adjustSettings(config);
    // Saved after adjustSettings, because restart() reads the settings back from the root rather
    // than from memory.
    saveAppRuntimeConfig(_appRoot, config);

    ServerStartOptions start;
    start.bindHost = QStringLiteral("127.0.0.1");
    start.port = 0;
    start.poolSize = _options.poolSize;
    start.http.workerThreads = _options.workerThreads;
    start.http.keepAliveTimeoutSeconds = 1;
    if (_options.adjustStart)
        _options.adjustStart(start);
    _start = start;
    launch(config);
}

// The hooks are set before the thread starts, so the listener never runs without them. listen()
// occupies that thread until stop(), hence the polling here: it ends when the server runs or after
// five seconds, so a failed start can't keep the test waiting forever.
void HttpTestServer::launch(const AppRuntimeConfig &config)
{
    _server = prepareServer(_appRoot, config, _start);
    // A supervisor's content scripts run in the program's own process: the
    // built program, not the test's.
    ServerProcessHooks hooks;
    hooks.contentScriptsProgram = QStringLiteral(ORVANTA_BINARY_DIR "/bin/orvanta");
    _server->context().setProcessHooks(hooks);
    _thread = std::thread([this] { _server->listen(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!_server->http().isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // With port 0 asked for, only the server knows the number it got.
    _port = _server->port();
}

// The order matters: stopping lets listen() return, joining waits for that, and only then may the
// server object the thread uses be destroyed. A second call finds nothing to do, so the destructor
// can follow an explicit stop().
void HttpTestServer::stop()
{
    if (_server)
        _server->stop();
    if (_thread.joinable())
        _thread.join();
    _server.reset();
}

void HttpTestServer::restart()
{
    stop();
    _start.port = _port;
    launch(loadOrCreateAppRuntimeConfig(_appRoot));
}

HttpTestServer::~HttpTestServer()
{
    stop();
}

HttpTestServer::Result HttpTestServer::request(const std::string &method, const std::string &path,
                                               const httplib::Headers &headers, const std::string &body) const
{
    httplib::Client client("127.0.0.1", port());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = headers;
    req.body = body;
    if (!body.empty() && req.headers.find("Content-Type") == req.headers.end())
        req.headers.emplace("Content-Type", "application/json");
    Result result;
    auto answer = client.send(req);
    // Only a failed exchange ends here, with status 0; a 404 or 500 is an answer like any other.
    if (!answer)
        return result;
    result.status = answer->status;
    result.body = answer->body;
    result.headers = answer->headers;
    return result;
}

std::string HttpTestServer::login(const QString &login, const QString &password) const
{
    const JsonValue body = JsonValue::object({{"login", login}, {"password", password}});
    const Result r = request("POST", "/api/v1/auth/login", {}, body.dump());
    if (r.status != 200)
        return {};
    return r.answer().value("accessToken", std::string());
}

std::string HttpTestServer::loginAsManager() const
{
    // _options keeps the plain password; the settings got its hash.
    return login(QStringLiteral("manager"), _options.managerPassword);
}

AppUserRecord HttpTestServer::addUser(const QString &login, const QString &password, AppUserType type) const
{
    AppUserDraft draft;
    draft.login = login;
    draft.userType = type;
    if (!password.isEmpty())
        draft.newPassword = password;
    return LocalUsersRepository(_server->context().databases().main).save(draft);
}

httplib::Headers HttpTestServer::bearer(const std::string &token)
{
    return {{"Authorization", "Bearer " + token}};
}

void runHttpCases(const HttpTestServer &server, const std::vector<HttpCase> &cases)
{
    for (const HttpCase &c : cases) {
        SCOPED_TRACE(c.name.empty() ? c.method + " " + c.path : c.name);
        const HttpTestServer::Result r = server.request(c.method, c.path, c.headers, c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.expectedBody.empty())
            continue;
        // Only objects are compared parsed, so their spacing doesn't matter; a list such as [1]
        // must match byte for byte. A reply that isn't JSON reads as null and fails the comparison
        // instead of throwing.
        if (c.expectedBody.front() == '{')
            EXPECT_EQ(JsonValue::parseOrNull(r.body), JsonValue::parse(c.expectedBody)) << r.body;
        else
            EXPECT_EQ(r.body, c.expectedBody);
    }
}
