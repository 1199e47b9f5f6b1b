/*
 * Runs the login backend's contract against two implementations: one that reads users straight
 * from a year database and checks a configured manager hash, and one that talks to a test HTTP
 * server through an API client. Both get their users through an AppUserLookup built from a
 * repository factory. The tests follow the same path: start() tells whether a session already
 * exists, login() answers with an optional session, and a refusal is an empty optional. The two
 * differ on an empty user list, where the local backend opens a manager session by itself and the
 * remote one does not.
 */
#include "features/app_user_session/data/local_app_user_auth_backend.h"
#include "features/app_user_session/data/remote_app_user_auth_backend.h"

#include "client/app_user_lookup_of_users.h"
#include "core/utils/crypto_utils.h"
#include "features/users/data/app_user_password_codec.h"
#include "features/users/data/local_users_repository.h"
#include "features/users/data/remote_users_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

AppUserLookup localUsers(const FixtureYear &year)
{
    // The factory captures its own copy of the database handle, so the lookup keeps no reference
    // to the FixtureYear argument.
    auto main = year.databases().main;
    return appUserLookupOf(
        {[main]() -> std::shared_ptr<UsersRepository> { return std::make_shared<LocalUsersRepository>(main); }});
}

} // namespace

TEST(LocalAppUserAuthBackend, LoginRules)
{
    // Set before encode() below, so the stored user hash is made with this count. The setter is
    // static, so the value outlives this test.
    AppUserPasswordCodec::setIterations(1000);
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::createEmpty(dir.filePath(QStringLiteral("2025")));
    {
        // Checked before any user is added: the same year yields no implicit session once addUser
        // has run.
        LocalAppUserAuthBackend empty(localUsers(year), QString());
        const auto start = empty.start();
        EXPECT_FALSE(start.hasUsers);
        ASSERT_TRUE(start.session.has_value());
        EXPECT_TRUE(start.session->isServiceManager()) << "a database without users needs no login";
    }
    const auto encoded = AppUserPasswordCodec::encode(QStringLiteral("pw"));
    year.addUser(QStringLiteral("ivanov"), QStringLiteral("user"), encoded.hash, encoded.salt);
    year.addUser(QStringLiteral("nopass"));
    const QString managerHash = crypto::hashSecret(QStringLiteral("Secret"), 1000);
    LocalAppUserAuthBackend backend(localUsers(year), managerHash);
    EXPECT_TRUE(backend.start().hasUsers);
    EXPECT_FALSE(backend.start().session.has_value());
    struct Case {
        const char *login;
        const char *password;
        bool accepted;
    };
    // Logins are trimmed and matched without case, so " IVANOV " finds ivanov. Passwords are
    // compared exactly: "PW" and " Secret" fail. A user stored without a hash gets in with an
    // empty password only.
    const Case cases[] = {
        {"ivanov", "pw", true},     {" IVANOV ", "pw", true}, {"ivanov", "PW", false},
        {" Manager ", "Secret", true}, {"manager", " Secret", false}, {"manager", "", false},
        {"nopass", "", true},        {"nopass", "x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(backend.login(QString::fromUtf8(c.login), QString::fromUtf8(c.password)).session.has_value(), c.accepted)
            << c.login << "/" << c.password;
    LocalAppUserAuthBackend blank(localUsers(year), QString());
    EXPECT_FALSE(blank.login(QStringLiteral("manager"), QString()).session.has_value())
        << "no manager password configured: refused, also when empty";
}

TEST(RemoteAppUserAuthBackend, NoImplicitLoginAndResumeFromTheStoredToken)
{
    HttpTestServer server;
    QTemporaryDir clientRoot;
    auto api = std::make_shared<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(server.port()),
                                                  clientRoot.path());
    const AppUserLookup users = appUserLookupOf(
        {[api]() -> std::shared_ptr<UsersRepository> { return std::make_shared<RemoteUsersRepository>(*api); }});
    RemoteAppUserAuthBackend backend(api, users);
    const auto fresh = backend.start();
    EXPECT_FALSE(fresh.session.has_value()) << "a server without users still asks for a login";
    EXPECT_FALSE(fresh.hasUsers);
    EXPECT_FALSE(backend.login(QString(), QString()).session.has_value());
    EXPECT_FALSE(backend.login(QStringLiteral("manager"), QStringLiteral("nope")).session.has_value());
    const auto manager = backend.login(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    ASSERT_TRUE(manager.session.has_value());
    EXPECT_TRUE(manager.session->isServiceManager());

    // Another client over the same root finds the stored token.
    auto again = std::make_shared<OrvantaApiClient>(api->baseUrl(), clientRoot.path());
    // Only the root directory carries the login over, since this client is a new object. The
    // lookup still goes through the first client, so api has to stay alive.
    RemoteAppUserAuthBackend resumed(again, users);
    const auto start = resumed.start();
    ASSERT_TRUE(start.session.has_value());
    EXPECT_TRUE(start.session->isServiceManager());
    resumed.logout();
    // Built after logout(), again with a fresh client, so the result comes from what is left under
    // the root and not from state held in memory.
    RemoteAppUserAuthBackend afterLogout(std::make_shared<OrvantaApiClient>(api->baseUrl(), clientRoot.path()), users);
    EXPECT_FALSE(afterLogout.start().session.has_value()) << "the logout forgets the stored token";
}
