// What survives a restart of the server on the same application root: its
// users after the service manager switched the working year, and which
// refresh tokens stay valid after the manager password changed. Also the
// modes of the files the server creates.
#include "server_root/server_bootstrap.h"
#include "support/json_value.h"

#include "core/utils/crypto_utils.h"
#include "features/users/data/app_user_password_codec.h"
#include "features/users/data/local_users_repository.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <thread>

namespace {

// One run of the server on a root, serving until destroyed.
class RunningServer {
public:
    // Settings are loaded from the root on each construction, so a new run sees what the previous
    // run or the test itself saved there. The constructor returns only once the HTTP server
    // reports that it is running, so a test can send requests straight away.
    RunningServer(const QString &root)
    {
        ServerStartOptions start;
        start.bindHost = QStringLiteral("127.0.0.1");
        start.port = 0;
        start.http.workerThreads = 8;
        start.http.keepAliveTimeoutSeconds = 1;
        _server = prepareServer(root, loadOrCreateAppRuntimeConfig(root), start);
        // listen() blocks for as long as the server serves, hence the separate thread.
        _thread = std::thread([this] { _server->listen(); });
        while (!_server->http().isRunning())
            std::this_thread::yield();
    }
    // The order matters: stop() lets listen() return, join() waits for that, and only then is the
    // server freed, because the thread still uses it until it ends. Destroying a thread that was
    // not joined would terminate the process. Leaving a test's block therefore ends the run
    // completely before the next one starts on the same root.
    ~RunningServer()
    {
        _server->stop();
        _thread.join();
        _server.reset();
    }
    ServerContext &context() { return _server->context(); }

    // Each call uses a new client, so no connection or cookie carries over between requests; a
    // test passes them in headers. The result is false when no response arrived, so check it
    // before reading the status.
    httplib::Result send(const char *method, const char *path, const std::string &body = {},
                         const httplib::Headers &headers = {})
    {
        httplib::Client client("127.0.0.1", _server->port());
        httplib::Request req;
        req.method = method;
        req.path = path;
        req.headers = headers;
        req.body = body;
        if (!body.empty())
            req.headers.emplace("Content-Type", "application/json");
        return client.send(req);
    }
    // Returns the access token, or an empty string when the request fails or the status is not
    // 200. The cookie is written only on success.
    std::string login(const char *login, const char *password, std::string *cookie = nullptr)
    {
        auto r = send("POST", "/api/v1/auth/login",
                      JsonValue::object({{"login", login}, {"password", password}}).dump());
        if (!r || r->status != 200)
            return {};
        // Keeps the name and value and drops the attributes: "a=b; Path=/" becomes "a=b", the form
        // a Cookie request header needs. Without a semicolon find() gives npos and the whole value
        // stays.
        if (cookie)
            *cookie = r->get_header_value("Set-Cookie").substr(0, r->get_header_value("Set-Cookie").find(';'));
        return JsonValue::parse(r->body)["accessToken"].get<std::string>();
    }

private:
    std::unique_ptr<ServerInstance> _server;
    std::thread _thread;
};

// Saves the settings before any server starts, with 2025 as the working year and the manager
// password as a hash. The low count of 1000 iterations keeps the hashing in the tests cheap.
QString prepareRoot(const QTemporaryDir &dir, const QString &managerPassword)
{
    AppUserPasswordCodec::setIterations(1000);
    AppRuntimeConfig c = AppRuntimeConfig::defaults();
    c.year = 2025;
    c.managerPassword = crypto::hashSecret(managerPassword, 1000);
    saveAppRuntimeConfig(dir.path(), c);
    return dir.path();
}

// Returns just the nine permission bits. A path that can't be read gives 0, so a missing file
// fails the comparison with 0600 or 0700.
unsigned modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

} // namespace

TEST(ServerRestartTest, UsersStayAfterTheManagerSwitchesTheYear)
{
    QTemporaryDir dir;
    const QString root = prepareRoot(dir, QStringLiteral("m-pw"));
    {
        RunningServer server(root);
        AppUserDraft anna;
        anna.login = QStringLiteral("anna");
        anna.newPassword = QStringLiteral("pw");
        // The user goes straight into the main database of the running server, so the test needs
        // no request to create it.
        LocalUsersRepository(server.context().databases().main).save(anna);
        const std::string mgr = server.login("manager", "m-pw");
        const auto r = server.send("PATCH", "/api/v1/session", R"({"year":2030})", {{"Authorization", "Bearer " + mgr}});
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
    }
    const AppRuntimeConfig saved = loadOrCreateAppRuntimeConfig(root);
    EXPECT_EQ(saved.year, 2030);
    // The working year moves to 2030 while the year of the users stays at 2025. The restart below
    // relies on this: it has to open main.db under 2025, where anna was saved.
    EXPECT_EQ(saved.server.usersYear, 2025);

    RunningServer restarted(root);
    EXPECT_FALSE(restarted.login("anna", "pw").empty()) << "the user is gone after the year switch";
    EXPECT_TRUE(restarted.context().databases().main->path().endsWith(QStringLiteral("/2025/main.db")));
}

TEST(ServerRestartTest, ManagerRefreshTokensEndWithAPasswordChange)
{
    QTemporaryDir dir;
    const QString root = prepareRoot(dir, QStringLiteral("old-pw"));
    // Lives outside the blocks because it carries the refresh token from one run to the next.
    std::string cookie;
    {
        RunningServer server(root);
        ASSERT_FALSE(server.login("manager", "old-pw", &cookie).empty());
    }
    {
        // The same password: the session renews after a restart.
        RunningServer server(root);
        const auto r = server.send("POST", "/api/v1/auth/refresh", {}, {{"Cookie", cookie}});
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        const std::string next = r->get_header_value("Set-Cookie");
        // Continue with the cookie from the latest answer, so that the 401 further down can't come
        // from a token that this refresh had already replaced.
        cookie = next.substr(0, next.find(';'));
    }
    AppRuntimeConfig c = loadOrCreateAppRuntimeConfig(root);
    c.managerPassword = QStringLiteral("new-pw"); // as an operator edits the file
    saveAppRuntimeConfig(root, c);

    RunningServer server(root);
    const auto r = server.send("POST", "/api/v1/auth/refresh", {}, {{"Cookie", cookie}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << r->body;
    // The new password was stored as plain text and still has to work. It also shows that the 401
    // concerns the old token and not logins in general.
    EXPECT_FALSE(server.login("manager", "new-pw").empty());
}

TEST(ServerRestartTest, FilesTheServerCreatesArePrivate)
{
    QTemporaryDir dir;
    const QString root = prepareRoot(dir, QStringLiteral("m-pw"));
    // A settings file restored from a copy with the usual mode.
    ASSERT_EQ(::chmod(QFile::encodeName(root + QStringLiteral("/orvanta.config.json")).constData(), 0644), 0);
    {
        // This run has to bring the settings file from 0644 back to 0600; the other files and
        // folders checked below are created along the way.
        RunningServer server(root);
        ASSERT_FALSE(server.login("manager", "m-pw").empty());
        AppLogger::instance().flush();
    }
    const QString year = root + QStringLiteral("/database/2025");
    for (const QString &file : {root + QStringLiteral("/orvanta.config.json"), root + QStringLiteral("/orvanta.log"),
                                year + QStringLiteral("/main.db"), year + QStringLiteral("/data0.db")})
        EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
    // Folders need the execute bit to be entered, hence 0700 where files have 0600.
    for (const QString &folder : {root + QStringLiteral("/database"), year})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    // SQLite normally removes these side files when the last connection closes, so the list may be
    // empty; those that remain must be as private as the database.
    for (const QString &side : QDir(year).entryList({QStringLiteral("*-wal"), QStringLiteral("*-shm")}))
        EXPECT_EQ(modeOf(year + QLatin1Char('/') + side), 0600u) << side.toStdString();
}
