/*
 * Runs the remote form of the desktop program against a real HTTP server inside the test process.
 * The tests connect, log in through the login screen, switch the report year, lose and regain the
 * server, and meet a server of another program version. The fixture builds the app on a client
 * folder that lasts for the whole test, so a second app in the same test finds what the first one
 * stored there. Client and server answers arrive through the event loop, so steps that depend on
 * them wait for a visible state and not for a fixed time.
 */
#include "client/presentation/orvanta_desktop_remote_app.h"

#include "client/presentation/home_screen.h"
#include "client/presentation/orvanta_app_shell.h"
#include "shared/presentation/widgets/server_connection_lost_view.h"
#include "core/constants/app_version.h"
#include "core/router/orvanta_router.h"
#include "features/updates/presentation/program_version_align_gate.h"
#include "server/server_context.h"
#include "shared/services/logging/app_logger.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/app_user_session/presentation/app_user_login_name_field.h"
#include "features/app_user_session/presentation/app_user_login_screen.h"
#include "shared/api/orvanta_api_client.h"
#include "support/http_test_harness.h"
#include "support/signal_wait.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

AppRuntimeConfig clientSettings(int port)
{
    AppRuntimeConfig settings = AppRuntimeConfig::defaults();
    settings.serverClient.url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    return settings;
}

// Makes the harness start on a given port instead of its own choice, for a server that must appear
// where a client is already looking.
HttpTestServer::Options onPort(int port)
{
    HttpTestServer::Options options;
    // The port is captured by value because the callback is run after this function has returned.
    options.adjustStart = [port](ServerStartOptions &start) { start.port = port; };
    return options;
}

class RemoteAppTest : public ::testing::Test {
protected:
    // Each call makes a fresh client on the same folder. A token stored by an earlier app is
    // therefore available to the next one, which the tests of a resumed login depend on.
    std::unique_ptr<OrvantaDesktopRemoteApp> makeApp(int port)
    {
        auto api = std::make_shared<OrvantaApiClient>(clientSettings(port).serverClient.url, clientRoot.path());
        OrvantaDesktopRemoteApp::Environment environment;
        // Short enough for tests that need several connection attempts to finish quickly.
        environment.retryIntervalMs = 50;
        // Stands in for the question about an empty year: it notes the year asked for and gives
        // the answer the test has set. It refers to the fixture, which outlives the app.
        environment.askCreateEmptyYear = [this](QWidget *, int year) {
            askedYears.append(year);
            return std::optional<bool>(createAnswer);
        };
        auto app = std::make_unique<OrvantaDesktopRemoteApp>(clientRoot.path(), clientSettings(port), api,
                                                             std::nullopt, environment);
        // The app is really shown, since some tests check isVisible(), which is false for a child
        // of a hidden window.
        app->resize(1000, 700);
        app->show();
        return app;
    }

    // Logs in through the login screen as a user would.
    void loginThroughScreen(OrvantaDesktopRemoteApp &app, const QString &login, const QString &password)
    {
        // A failed ASSERT ends just this helper and not the calling test. The cast doubles as the
        // test for which screen is on top.
        ASSERT_TRUE(waitFor([&] {
            return app.shell() && qobject_cast<AppUserLoginScreen *>(app.shell()->topPageWidget()) != nullptr;
        }));
        auto *screen = qobject_cast<AppUserLoginScreen *>(app.shell()->topPageWidget());
        screen->loginField()->setText(login);
        screen->passwordField()->setText(password);
        screen->submit();
        // The settings come from the server after the login is accepted, so waiting for them means
        // the working session has been read and callers may use it.
        ASSERT_TRUE(waitFor([&] { return app.serverSettings().has_value(); }));
    }

    QTemporaryDir clientRoot;
    // Holds the years in the order of asking, repeats included, so a question that should not
    // appear shows up as an extra entry.
    QList<int> askedYears;
    bool createAnswer = true;
};

} // namespace

TEST_F(RemoteAppTest, ServerWithoutUsersAsksTheManagerToLogInThenShowsHome)
{
    HttpTestServer server;
    // No user is added to the server, so the built-in manager is the login available here.
    auto app = makeApp(server.port());
    EXPECT_TRUE(app->isConnecting());
    ASSERT_TRUE(waitFor([&] { return !app->isConnecting(); }));
    EXPECT_TRUE(app->userSession()->loginRequired()) << "no login without credentials";
    EXPECT_FALSE(app->serverSettings().has_value());

    ASSERT_TRUE(waitFor([&] {
        return app->shell() && qobject_cast<AppUserLoginScreen *>(app->shell()->topPageWidget()) != nullptr;
    }));
    auto *screen = qobject_cast<AppUserLoginScreen *>(app->shell()->topPageWidget());
    screen->loginField()->setText(QStringLiteral("manager"));
    screen->passwordField()->setText(QString());
    screen->submit();
    // The error text is the sign that the refused attempt is over; the state of the form is
    // checked after it.
    ASSERT_TRUE(waitFor([&] { return !screen->errorText().isEmpty(); }));
    EXPECT_EQ(screen->errorText(), QStringLiteral("Неверное имя или пароль")) << "an empty password is no credential";
    EXPECT_TRUE(screen->submitButton()->isEnabled()) << "the form is not left busy";

    // The same screen is used again after the refusal, which shows that a failed attempt does not
    // block a later one.
    loginThroughScreen(*app, QStringLiteral("manager"), QStringLiteral("manager-secret"));
    EXPECT_TRUE(app->userSession()->isServiceManager());
    ASSERT_TRUE(waitFor([&] { return qobject_cast<HomeScreen *>(app->shell()->topPageWidget()) != nullptr; }));
}

TEST_F(RemoteAppTest, LoginReadsTheWorkingSessionAndYearSwitchGoesThroughPatch)
{
    HttpTestServer server;
    auto app = makeApp(server.port());
    ASSERT_TRUE(waitFor([&] { return !app->isConnecting(); }));
    loginThroughScreen(*app, QStringLiteral("manager"), QStringLiteral("manager-secret"));
    // The harness server works in 2025, so 2024 below is a real change.
    EXPECT_EQ(app->serverSettings()->year, 2025);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<HomeScreen *>(app->shell()->topPageWidget()) != nullptr; }));
    EXPECT_EQ(app->router()->currentLocation(), QStringLiteral("/"));

    OrvantaRouter *router = app->router();
    // The outer optional says whether the callback has come, the inner one carries the error text.
    // Unset means still waiting, set but empty means success, and set with a text means failure.
    std::optional<std::optional<QString>> result;
    app->sessionData().switchReportYear(app.get(), 2024, [&](const std::optional<QString> &e) { result = e; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(app->serverSettings()->year, 2024);
    EXPECT_EQ(app->router(), router) << "the remote router is built once";
    // Asked from the server with a login of its own, so the year is confirmed independently of
    // what the client believes.
    const auto session = server.request("GET", "/api/v1/session", HttpTestServer::bearer(server.loginAsManager()));
    EXPECT_EQ(session.answer()["year"], 2024) << "the server holds the new year";

    // Storages are not attached from here, and the year files stay the server's.
    std::optional<bool> attached;
    app->sessionData().attach({QStringLiteral("x"), QStringLiteral("/tmp/x")}, false, [&](bool a) { attached = a; });
    EXPECT_EQ(attached, false);
    std::optional<std::optional<QString>> imported;
    app->sessionData().importLegacyAccessYear({}, [&](const std::optional<QString> &e) { imported = e; });
    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(*imported, QStringLiteral("Импорт Access недоступен при подключении к серверу"));
}

// Admin mode is the person's: a year switch through the server, a logout
// and the next login all start without it.
TEST_F(RemoteAppTest, AdminModeEndsAtAYearSwitchALogoutAndTheNextLogin)
{
    HttpTestServer server;
    auto app = makeApp(server.port());
    ASSERT_TRUE(waitFor([&] { return !app->isConnecting(); }));
    loginThroughScreen(*app, QStringLiteral("manager"), QStringLiteral("manager-secret"));
    // Switched on before each of the three events, because a mode that was off already would pass
    // the checks without proving anything.
    app->adminMode()->enable();
    std::optional<std::optional<QString>> result;
    app->sessionData().switchReportYear(app.get(), 2024, [&](const std::optional<QString> &e) { result = e; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    ASSERT_EQ(*result, std::nullopt);
    EXPECT_FALSE(app->adminMode()->isAdminMode()) << "year switch";

    app->adminMode()->enable();
    // The mode is gone as soon as logout() returns; no wait is needed here, unlike for the year
    // switch.
    app->userSession()->logout();
    EXPECT_FALSE(app->adminMode()->isAdminMode()) << "logout";

    ASSERT_TRUE(waitFor([&] {
        return app->shell() && qobject_cast<AppUserLoginScreen *>(app->shell()->topPageWidget()) != nullptr;
    }));
    // Switched on again while the login screen is showing, so that the login itself has to end it
    // and not the logout before.
    app->adminMode()->enable();
    auto *screen = qobject_cast<AppUserLoginScreen *>(app->shell()->topPageWidget());
    screen->loginField()->setText(QStringLiteral("manager"));
    screen->passwordField()->setText(QStringLiteral("manager-secret"));
    screen->submit();
    // Done by hand up to this point, as the mode has to be switched on between the login screen's
    // arrival and the submit.
    ASSERT_TRUE(waitFor([&] { return app->userSession()->currentSession().has_value(); }));
    EXPECT_FALSE(app->adminMode()->isAdminMode()) << "the next login";
}

// A year the server has no databases for starts empty: the switch asks a
// supervisor first (locally the same button copies the current year), and
// a plain user cannot open one at all. It used to open the empty year silently.
TEST_F(RemoteAppTest, SwitchingToAYearTheServerLacksAsksFirst)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("ivanov"), QStringLiteral("pw"));
    auto app = makeApp(server.port());
    ASSERT_TRUE(waitFor([&] { return !app->isConnecting(); }));
    loginThroughScreen(*app, QStringLiteral("manager"), QStringLiteral("manager-secret"));
    // Returns the error text, or no value for both a success and a cancelled question. The callers
    // therefore also compare the years to tell these two apart.
    const auto switchTo = [&](int year) {
        std::optional<std::optional<QString>> result;
        app->sessionData().switchReportYear(app.get(), year, [&](const std::optional<QString> &e) { result = e; });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    };
    // Logs in anew for each reading and asks the server directly, so the value does not depend on
    // the client's copy.
    const auto serverYear = [&] {
        return server.request("GET", "/api/v1/session", HttpTestServer::bearer(server.loginAsManager()))
            .answer()["year"];
    };

    // First pass with the answer no: one question is recorded and both sides stay at 2025.
    createAnswer = false;
    EXPECT_EQ(switchTo(2026), std::nullopt);
    EXPECT_EQ(askedYears, QList<int>{2026});
    EXPECT_EQ(app->serverSettings()->year, 2025) << "«Отмена» opens nothing";
    EXPECT_EQ(serverYear(), 2025);

    // The same year is asked about again, since the cancelled attempt created nothing. With the
    // answer yes both sides move to 2026.
    createAnswer = true;
    EXPECT_EQ(switchTo(2026), std::nullopt);
    EXPECT_EQ(app->serverSettings()->year, 2026);
    EXPECT_EQ(serverYear(), 2026);
    // The server has databases for 2025, so going back adds no third entry to the list of
    // questions.
    EXPECT_EQ(switchTo(2025), std::nullopt);
    EXPECT_EQ(askedYears, (QList<int>{2026, 2026})) << "a year with databases opens without a question";

    app->userSession()->logout();
    loginThroughScreen(*app, QStringLiteral("ivanov"), QStringLiteral("pw"));
    // 2027 is a year not yet asked about, so the refusal comes from the user's rights and not from
    // an earlier answer.
    const auto refused = switchTo(2027);
    EXPECT_EQ(refused, std::optional<QString>(QStringLiteral("Нет доступа: действие доступно только управляющему")));
    EXPECT_EQ(askedYears.size(), 2) << "a plain user is not even asked";
    EXPECT_NE(app->serverSettings()->year, 2027);
}

TEST_F(RemoteAppTest, StoredTokenResumesTheLoginAtTheNextStart)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("ivanov"), QStringLiteral("pw"));
    {
        auto app = makeApp(server.port());
        ASSERT_TRUE(waitFor([&] { return !app->isConnecting(); }));
        loginThroughScreen(*app, QStringLiteral("ivanov"), QStringLiteral("pw"));
        EXPECT_EQ(app->userSession()->currentSession()->login(), QStringLiteral("ivanov"));
    }
    // The first app is gone by now. This one shares its client folder, and no login screen is
    // filled in, so the session can come from the stored token alone.
    auto again = makeApp(server.port());
    ASSERT_TRUE(waitFor([&] { return !again->isConnecting(); }));
    ASSERT_TRUE(again->userSession()->currentSession().has_value()) << "resumed without a login";
    EXPECT_EQ(again->userSession()->currentSession()->login(), QStringLiteral("ivanov"));
    EXPECT_TRUE(again->serverSettings().has_value());
    EXPECT_TRUE(again->userSession()->hasUsers());
}

TEST_F(RemoteAppTest, UnreachableServerAtStartRetriesUntilItComesBack)
{
    int port = 0;
    {
        // Started to learn a free port and stopped at the end of the block. The client then gets
        // an address where nothing listens.
        HttpTestServer probe;
        port = probe.port();
    }
    auto app = makeApp(port);
    ASSERT_TRUE(waitFor([&] { return app->connectionLostView() != nullptr; }));
    EXPECT_FALSE(app->isReady());
    EXPECT_EQ(app->connectionLostView()->attemptText(), QStringLiteral("Соединение... попытка подключения №1"));
    EXPECT_TRUE(app->connectionLostView()->message().contains(QStringLiteral("127.0.0.1:%1").arg(port)));
    // The view is tested for null inside the wait, because it is removed as soon as a connection
    // succeeds.
    ASSERT_TRUE(waitFor([&] { return app->connectionLostView() && app->connectionLostView()->attempt() >= 2; }))
        << "the next attempt follows the interval";

    // Takes the same port the client has been trying. The client is not touched, so its own retry
    // has to find the server.
    HttpTestServer server(onPort(port));
    ASSERT_TRUE(waitFor([&] { return app->shell() != nullptr && app->connectionLostView() == nullptr; }));
    EXPECT_TRUE(app->isReady());
    EXPECT_FALSE(app->connectionMessage().has_value());
    // The connection is back but no token was stored, so the user is sent to the login.
    EXPECT_TRUE(app->userSession()->loginRequired());
}

TEST_F(RemoteAppTest, LostConnectionCoversTheScreensUntilARetrySucceeds)
{
    int port = 0;
    // Kept as one object through stop and restart, so the port and the issued login stay the same.
    auto server = std::make_unique<HttpTestServer>();
    port = server->port();
    auto app = makeApp(port);
    ASSERT_TRUE(waitFor([&] { return !app->isConnecting(); }));
    loginThroughScreen(*app, QStringLiteral("manager"), QStringLiteral("manager-secret"));
    // Leaves the home screen, so the last check can tell a kept screen from one that was built
    // again at "/".
    app->router()->push(QStringLiteral("/report-forms"));

    server->stop();
    std::optional<std::optional<QString>> result;
    // Used as a request that must fail: the client notices the lost server when a call to it
    // breaks.
    app->sessionData().switchReportYear(app.get(), 2026, [&](const std::optional<QString> &e) { result = e; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(result->has_value()) << "the failed change reaches the screen that asked";
    ASSERT_TRUE(waitFor([&] { return app->connectionLostView() != nullptr; }));
    // The cover is the lost-connection view itself, laid on a shell that is still alive. Replacing
    // the shell would lose what the screens hold.
    EXPECT_EQ(app->shell()->cover(), app->connectionLostView()) << "laid over the shell, which stays";

    server->restart();
    ASSERT_TRUE(waitFor([&] { return app->connectionLostView() == nullptr; }));
    EXPECT_FALSE(app->userSession()->loginRequired()) << "the same server, the same login";
    EXPECT_TRUE(app->router()->currentLocation().startsWith(QStringLiteral("/report-forms")))
        << "the screen under the cover stays, with what it holds";
}

namespace {

// The server of the harness, reporting another program than this client's.
void runServerProgram(HttpTestServer &server, const QString &version)
{
    ServerProcessHooks hooks;
    hooks.programVersion = version;
    // Set on a server that is already running but before the client connects, so the client sees
    // this version from its first request on.
    server.context().setProcessHooks(hooks);
}

// The client's log, read back from its file.
class ClientLog {
public:
    explicit ClientLog(const QString &root) : _root(root)
    {
        AppLogger::instance().init(LogConfig{}, root);
    }
    ~ClientLog()
    {
        // Later tests must not write into a vanished folder.
        LogConfig off;
        off.enabled = false;
        AppLogger::instance().init(off, QString());
    }
    QString text() const
    {
        // Lines may still be waiting in the logger, so they are written out before the file is
        // read.
        AppLogger::instance().flush();
        return QString::fromUtf8(readText(_root + QStringLiteral("/orvanta.log")));
    }

private:
    QString _root;
};

} // namespace

TEST_F(RemoteAppTest, ServerOnAnotherProgramShowsTheAlignGateInPlaceOfTheApplication)
{
    HttpTestServer server;
    // A higher version than the client's, and no package is published on the server, so the client
    // has nothing to bring itself up to date with.
    runServerProgram(server, QStringLiteral("99.0.0"));
    auto app = makeApp(server.port());
    ASSERT_TRUE(waitFor([&] { return !app->isConnecting(); }));
    // The check belongs to a login: the versions differ already, yet the login screen is still
    // shown.
    EXPECT_EQ(app->versionGate(), nullptr) << "no gate before a login";
    loginThroughScreen(*app, QStringLiteral("manager"), QStringLiteral("manager-secret"));

    ASSERT_TRUE(waitFor([&] { return app->versionGate() && app->versionGate()->isVisible(); }));
    ProgramVersionAlignGate *gate = app->versionGate();
    EXPECT_FALSE(app->shell()->isVisible()) << "the gate replaces the whole application";
    EXPECT_EQ(gate->mode(), ProgramAlignMode::missingServerPackage);
    EXPECT_EQ(gate->versionsText(), QStringLiteral("Клиент: %1\nСервер: 99.0.0\nКаталог: %2")
                                        .arg(QStringLiteral(ORVANTA_VERSION), clientRoot.path()));
    // The gate appears first and its error follows later, so the text needs a wait of its own.
    ASSERT_TRUE(waitFor([&] { return gate->error().has_value(); }));
    EXPECT_TRUE(gate->error()->startsWith(QStringLiteral("На сервере (99.0.0) нет опубликованного пакета.")));

    // Whoever logs in next is checked afresh; until then the login screen.
    app->userSession()->logout();
    ASSERT_TRUE(waitFor([&] { return app->versionGate() == nullptr && app->shell()->isVisible(); }));
}

TEST_F(RemoteAppTest, OlderServerLetsAPlainUserWorkAndSaysSoInTheLog)
{
    HttpTestServer server;
    ClientLog log(clientRoot.path()); // after the server, which starts the log of its own root
    runServerProgram(server, QStringLiteral("0.0.1"));
    // A plain user, because an older server can be updated by the manager alone. For this user the
    // difference is logged and the work goes on.
    server.addUser(QStringLiteral("ivanov"), QStringLiteral("pw"));
    auto app = makeApp(server.port());
    ASSERT_TRUE(waitFor([&] { return !app->isConnecting(); }));
    loginThroughScreen(*app, QStringLiteral("ivanov"), QStringLiteral("pw"));
    const QString line = QStringLiteral("Сервер (0.0.1) старее клиента (%1); обновление сервера доступно только manager")
                             .arg(QStringLiteral(ORVANTA_VERSION));
    // The log is read afresh at each try, since the line is written some time after the login is
    // complete.
    ASSERT_TRUE(waitFor([&] { return log.text().contains(line); })) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(QStringLiteral("ProgramSync")));
    EXPECT_EQ(app->versionGate(), nullptr);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<HomeScreen *>(app->shell()->topPageWidget()) != nullptr; }));
}

TEST_F(RemoteAppTest, LoginRestoredFromTheStoredTokenIsCheckedToo)
{
    HttpTestServer server;
    server.addUser(QStringLiteral("ivanov"), QStringLiteral("pw"));
    {
        auto app = makeApp(server.port());
        ASSERT_TRUE(waitFor([&] { return !app->isConnecting(); }));
        loginThroughScreen(*app, QStringLiteral("ivanov"), QStringLiteral("pw"));
        ASSERT_TRUE(waitFor([&] { return qobject_cast<HomeScreen *>(app->shell()->topPageWidget()) != nullptr; }));
        // The starting point for the second half: with equal versions the same user and folder get
        // no gate.
        EXPECT_EQ(app->versionGate(), nullptr) << "the same program on both sides";
    }
    // The server changes its program between two starts of the client, while the stored token
    // stays valid.
    runServerProgram(server, QStringLiteral("99.0.0"));
    auto again = makeApp(server.port());
    ASSERT_TRUE(waitFor([&] { return again->versionGate() && again->versionGate()->isVisible(); }));
    // The session is there beside the gate, so the version check followed a resumed login and not
    // a failed one.
    EXPECT_TRUE(again->userSession()->currentSession().has_value()) << "resumed without a login";
    EXPECT_EQ(again->versionGate()->config().serverVersion, QStringLiteral("99.0.0"));
}
