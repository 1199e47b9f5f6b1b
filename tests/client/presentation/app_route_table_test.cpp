/*
 * Checks where the client sends a user for a given location, first by calling the redirect
 * decision directly and then through a live router. Both ways work on the fixture's session
 * service, admin mode service and fake backend, so a test sets up a situation by changing those
 * three. The session starts asynchronously, and until start has finished the decision leaves a
 * location as it is. The router test adds what a direct call can't show: login, logout and a
 * change of admin mode move the open route without a new navigation.
 */
#include "client/presentation/app_route_table.h"

#include "core/async/serial_executor.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/app/app_context.h"
#include "support/fake_auth_backend.h"
#include "support/signal_wait.h"

#include <gtest/gtest.h>

namespace {

AppUserSession plainUser()
{
    return AppUserSession(7, QStringLiteral("ivanov"), AppUserType::user);
}

AppUserSession supervisor()
{
    return AppUserSession(8, QStringLiteral("boss"), AppUserType::supervisor);
}

// The services are new for each test, but the rows of GateCases share one set, so that test has to
// put the session and admin mode right again before it checks a row.
class RouteTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        executor = std::make_shared<SerialExecutor>();
        session = std::make_shared<AppUserSessionService>(executor);
        admin = std::make_shared<AdminModeService>(QString());
        backend = std::make_shared<FakeAuthBackend>();
        // Both logins are known to the backend from the start; who is already logged in is a
        // separate matter, set by start through startSession.
        backend->users.insert(QStringLiteral("ivanov"), {plainUser(), QStringLiteral("pw")});
        backend->users.insert(QStringLiteral("boss"), {supervisor(), QStringLiteral("pw")});
    }

    // Brings the session service to a known state. The two arguments give three situations: a user
    // is logged in; nobody is, but users exist, so a login is required; or nobody is and there are
    // no users, which makes the caller the service manager.
    void start(std::optional<AppUserSession> who, bool hasUsers = true)
    {
        // The backend gets its answers before initialize, which is what asks for them.
        backend->startSession = who;
        backend->hasUsers = hasUsers;
        bool done = false;
        session->initialize(backend, [&](const std::optional<QString> &) { done = true; });
        // Initialization ends in a callback, so the state may not be read before done is set.
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    // Returns the new location, or nullopt when the user stays. Only the location of the match is
    // filled in, so these results rest on the path and query and not on a registered screen.
    std::optional<QString> redirect(const QString &location, const PlatformCapabilities &caps = PlatformCapabilities::local())
    {
        RouteMatch m;
        m.location = RouteLocation::parse(location);
        return appGlobalRedirect(m, *session, *admin, caps);
    }

    std::shared_ptr<SerialExecutor> executor;
    std::shared_ptr<AppUserSessionService> session;
    std::shared_ptr<AdminModeService> admin;
    std::shared_ptr<FakeAuthBackend> backend;
};

} // namespace

// There is no call to start here. The same path without a login goes to the login screen in the
// first row of GateCases; before the session is initialized it has to stay put, or a user with a
// valid session would be sent there for nothing.
TEST_F(RouteTableTest, GateWaitsForTheSessionService)
{
    EXPECT_EQ(redirect(QStringLiteral("/report-forms")), std::nullopt);
}

TEST_F(RouteTableTest, GateCases)
{
    struct Case {
        const char *name;
        std::optional<AppUserSession> who;
        bool hasUsers;
        bool remote;
        bool adminMode;
        QString location;
        // nullopt expects no redirect, which differs from a redirect to "/".
        std::optional<QString> target;
    };
    const std::optional<QString> none;
    // The wanted location travels inside the login address as one encoded value:
    // "/report-forms?x=1" becomes from=%2Freport-forms%3Fx%3D1, so its "?" and "=" aren't taken
    // for the login screen's own query. Remote blocking goes by whole path segments:
    // "/control-ai-review/x" is blocked, "/control-ai-reviewx" is not, and being a supervisor in
    // admin mode doesn't lift it. The review screens need admin mode, not a user type, and admin
    // mode doesn't replace a login.
    const QList<Case> cases = {
        {"login required carries path and query", std::nullopt, true, false, false,
         QStringLiteral("/report-forms?x=1"), QStringLiteral("/app-user-login?from=%2Freport-forms%3Fx%3D1")},
        {"login required at root", std::nullopt, true, false, false, QStringLiteral("/"),
         QStringLiteral("/app-user-login?from=%2F")},
        {"the login screen itself stays", std::nullopt, true, false, false, QStringLiteral("/app-user-login?from=%2Fx"),
         none},
        {"logged in leaves the login screen for from", plainUser(), true, false, false,
         QStringLiteral("/app-user-login?from=%2Freport-forms%3Fx%3D1"), QStringLiteral("/report-forms?x=1")},
        {"logged in, empty from goes home", plainUser(), true, false, false, QStringLiteral("/app-user-login?from="),
         QStringLiteral("/")},
        {"ordinary user to users goes home", plainUser(), true, false, false, QStringLiteral("/users"),
         QStringLiteral("/")},
        {"supervisor reaches users", supervisor(), true, false, false, QStringLiteral("/users"), none},
        {"service manager reaches users", std::nullopt, false, false, false, QStringLiteral("/users"), none},
        {"plain user opens the methodologies", plainUser(), true, false, false,
         QStringLiteral("/indicator-methodologies"), none},
        {"plain user opens a methodology editor", plainUser(), true, true, false,
         QStringLiteral("/indicator-methodologies/5/editor"), none},
        {"plain user still calculates indicators", plainUser(), true, false, false,
         QStringLiteral("/indicators/output"), none},
        {"same letters are not the methodologies", plainUser(), true, false, false,
         QStringLiteral("/indicator-methodologiesx"), none},
        {"supervisor opens a methodology editor", supervisor(), true, true, false,
         QStringLiteral("/indicator-methodologies/5/editor"), none},
        {"service manager opens the methodologies", std::nullopt, false, false, false,
         QStringLiteral("/indicator-methodologies"), none},
        {"no token: the methodologies ask for a login", std::nullopt, true, false, false,
         QStringLiteral("/indicator-methodologies"), QStringLiteral("/app-user-login?from=%2Findicator-methodologies")},
        {"remote blocks below a blocked path", supervisor(), true, true, true, QStringLiteral("/control-ai-review/x"),
         QStringLiteral("/")},
        {"remote blocks the path", supervisor(), true, true, true, QStringLiteral("/methodology-conversion"),
         QStringLiteral("/")},
        {"same letters without slash are not blocked", supervisor(), true, true, true,
         QStringLiteral("/control-ai-reviewx"), none},
        {"local does not block", supervisor(), true, false, true, QStringLiteral("/control-ai-review"), none},
        {"review needs admin mode", supervisor(), true, false, false, QStringLiteral("/control-comment-review"),
         QStringLiteral("/")},
        {"review opens in admin mode", supervisor(), true, false, true, QStringLiteral("/control-comment-review"),
         none},
        {"no token: structure review asks for a login", std::nullopt, true, false, true,
         QStringLiteral("/table-structure-review/b1"), QStringLiteral("/app-user-login?from=%2Ftable-structure-review%2Fb1")},
        {"plain user without admin mode: structure review goes home", plainUser(), true, false, false,
         QStringLiteral("/table-structure-review/b1"), QStringLiteral("/")},
        {"plain user in admin mode opens the structure review", plainUser(), true, false, true,
         QStringLiteral("/table-structure-review/b1"), none},
        {"supervisor without admin mode: structure review goes home", supervisor(), true, false, false,
         QStringLiteral("/table-structure-review/b1"), QStringLiteral("/")},
        {"service manager in admin mode opens the structure review", std::nullopt, false, false, true,
         QStringLiteral("/table-structure-review/b1"), none},
    };
    for (const Case &c : cases) {
        // The same session service is initialized again for the row, replacing the user of the row
        // before.
        start(c.who, c.hasUsers);
        // Admin mode is set in both directions because the service outlives the row: "local does
        // not block" leaves it on, and the next row, "review needs admin mode", needs it off.
        if (c.adminMode)
            admin->enable();
        else
            admin->disableAdminMode();
        const auto caps = c.remote ? PlatformCapabilities::remote() : PlatformCapabilities::local();
        EXPECT_EQ(redirect(c.location, caps), c.target) << c.name;
    }
}

TEST_F(RouteTableTest, RouterFollowsLoginAndLogout)
{
    auto context = std::make_shared<AppContext>();
    // The services are provided before the router is made, since createAppRouter receives nothing
    // but the context and the capabilities.
    context->provide<AppUserSessionService>(session);
    context->provide<AdminModeService>(admin);
    std::unique_ptr<OrvantaRouter> router = createAppRouter(context, PlatformCapabilities::local());
    EXPECT_EQ(context->router(), router.get());
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/")) << "nothing is decided before the session starts";

    // No navigation is asked for here: the router checks its current location again when the
    // session becomes ready, and "/" turns into a login that remembers "/".
    start(std::nullopt, true);
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/app-user-login?from=%2F"));
    // An unknown path passes the same gate, so without a login it shows the login screen and not
    // the not-found page.
    router->go(QStringLiteral("/no-such-screen?x=1"));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/app-user-login?from=%2Fno-such-screen%3Fx%3D1"));

    std::optional<AppUserSessionService::LoginAnswer> answer;
    session->login(QStringLiteral("ivanov"), QStringLiteral("pw"), [&](auto a) { answer = a; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->accepted);
    // The location kept in from is decoded again, query included, and opened without a call to go.
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/no-such-screen?x=1"));
    EXPECT_FALSE(router->topPage()->match.found()) << "no feature has registered it here: the not-found page";

    // The route is checked right after logout, without a wait: the user leaves the screen at once,
    // while the backend is told in its own time.
    session->logout();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/app-user-login?from=%2Fno-such-screen%3Fx%3D1"));
    ASSERT_TRUE(waitFor([&] { return backend->logouts.load() == 1; })) << "the backend forgets the login";

    // Admin mode switched off while a review is open returns home.
    session->login(QStringLiteral("boss"), QStringLiteral("pw"), [&](auto a) { answer = a; });
    answer.reset();
    // The wait is for the route itself. The login address still carries the location left at
    // logout, so the next user lands there too.
    ASSERT_TRUE(waitFor([&] { return router->currentLocation() == QStringLiteral("/no-such-screen?x=1"); }));
    // Admin mode has to be on before the navigation, or the gate would answer "/" at once.
    admin->enable();
    router->go(QStringLiteral("/control-comment-review"));
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/control-comment-review"));
    // Switching the mode off makes the router judge the open location again, in the same call.
    admin->disableAdminMode();
    EXPECT_EQ(router->currentLocation(), QStringLiteral("/"));
}
