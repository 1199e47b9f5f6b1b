/*
 * Drives the users repository over HTTP against a test server, from an empty store through
 * creation, lookup, renaming and deletion. The steps share one client, and the manager's login
 * near the start gives it the token that the later calls depend on, so their order matters.
 */
#include "features/users/data/users_repository.h"

#include "core/utils/app_error.h"
#include "shared/api/orvanta_api_client.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

TEST(UsersRepositoryRemoteTest, OperationsThroughTheServer)
{
    HttpTestServer server;
    OrvantaApiClient client(QStringLiteral("http://127.0.0.1:%1").arg(server.port()), QString());
    UsersRepository users(client);

    EXPECT_FALSE(users.hasAnyUsers());
    // The service manager is no stored user.
    EXPECT_FALSE(users.authenticate(QStringLiteral("manager"), QStringLiteral("manager-secret")));
    // No user came back, but the login itself succeeded and left its token in the client.
    ASSERT_TRUE(client.accessToken());

    AppUserDraft draft;
    draft.login = QStringLiteral(" Пётр ");
    draft.newPassword = QStringLiteral("pw");
    const AppUserRecord created = users.save(draft);
    EXPECT_EQ(created.login, QStringLiteral("Пётр"));
    EXPECT_TRUE(created.hasPassword);
    EXPECT_TRUE(users.hasAnyUsers());

    // Remotely every letter is folded, Cyrillic ones too.
    EXPECT_EQ(users.findByLogin(QStringLiteral("пётр"))->id, created.id);
    EXPECT_EQ(users.findById(created.id)->login, QStringLiteral("Пётр"));
    EXPECT_FALSE(users.findById(created.id + 100));

    AppUserDraft reserved;
    reserved.login = QStringLiteral(" MANAGER");
    try {
        users.save(reserved);
        // Reached only when the save does not throw, which would otherwise pass unnoticed.
        ADD_FAILURE() << "reserved login saved";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("login is reserved"));
    }

    AppUserDraft rename = draft;
    rename.id = created.id;
    rename.login = QStringLiteral("petr");
    // The draft was copied with its password; dropping it makes this a pure rename, and "pw" must
    // still log in below.
    rename.newPassword.reset();
    EXPECT_EQ(users.save(rename).login, QStringLiteral("petr"));

    EXPECT_FALSE(users.authenticate(QStringLiteral("petr"), QStringLiteral("wrong")));
    // A successful login switches its client to that user. A separate client keeps the manager's
    // rights in the first one for the deletion below.
    OrvantaApiClient other(QStringLiteral("http://127.0.0.1:%1").arg(server.port()), QString());
    EXPECT_EQ(UsersRepository(other).authenticate(QStringLiteral("PETR"), QStringLiteral("pw"))->id, created.id);

    users.softDelete(created.id);
    EXPECT_TRUE(users.listUsers().isEmpty());
}
