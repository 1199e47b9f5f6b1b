/*
 * Runs the local users store against a real SQLite file and checks both what it reports and what
 * it writes to the tables, then checks user type names and session rights without a database. The
 * fixture opens a fresh database for each of its tests. Rows are written through the repository
 * and read back with plain SQL, so a hash or salt is seen as stored and not as the repository
 * describes it.
 */
#include "features/users/data/local_users_repository.h"

#include "core/database/sqlite_local_database_factory.h"
#include "core/database/sqlite_platform.h"
#include "core/utils/app_error.h"
#include "core/utils/crypto_utils.h"
#include "features/users/data/app_user_password_codec.h"
#include "shared/data/app_user_session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LocalUsersRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both calls set up state outside the fixture, so they come before the database is opened
        // and the first password is hashed. The low iteration count makes each hash cheap.
        initSqliteForPlatform();
        AppUserPasswordCodec::setIterations(1000);
        db = SqliteLocalDatabaseFactory(dir.path() + QStringLiteral("/main.db")).open();
        db->execute(QStringLiteral("INSERT INTO administration (id, title, medical_type, sort) VALUES (501, 'A', 0, 0), (502, 'B', 0, 1)"));
    }

    // Without an id the draft adds a user, with one it changes that user; without a password a new
    // user is stored with none. Each call builds its own repository, so nothing carries over
    // between calls except through the database.
    AppUserRecord save(const QString &login, std::optional<QString> password = std::nullopt,
                       std::optional<qint64> id = std::nullopt)
    {
        AppUserDraft d;
        d.id = id;
        d.login = login;
        d.newPassword = password;
        return LocalUsersRepository(db).save(d);
    }

    // The id must name an existing row, because the first row is taken unchecked. The query does
    // not filter on the deleted mark.
    SqlRow storedRow(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM users WHERE id = ?"), {id}).first();
    }

    // Declared before the database handle, so it is destroyed after it and the fixture lets go of
    // the file before the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<LocalDatabase> db;
};

} // namespace

TEST_F(LocalUsersRepositoryTest, PasswordsAndAuthentication)
{
    LocalUsersRepository users(db);
    const AppUserRecord nopass = save(QStringLiteral("nopass"));
    EXPECT_FALSE(nopass.hasPassword);
    EXPECT_TRUE(storedRow(nopass.id).isNull(u"password_hash"));
    EXPECT_TRUE(storedRow(nopass.id).isNull(u"password_salt"));
    // With no hash stored, the empty password is the one that matches; "x" is refused.
    EXPECT_TRUE(users.authenticate(QStringLiteral("nopass"), QString()));
    EXPECT_FALSE(users.authenticate(QStringLiteral("nopass"), QStringLiteral("x")));

    const AppUserRecord a = save(QStringLiteral("a"), QStringLiteral("pw"));
    const AppUserRecord b = save(QStringLiteral("b"), QStringLiteral("pw"));
    const QString saltA = storedRow(a.id).toString(u"password_salt");
    // 24 characters ending in "==" are Base64 for 16 bytes: five groups of three bytes and one
    // byte left over make six groups of four characters.
    EXPECT_EQ(saltA.size(), 24);
    EXPECT_TRUE(saltA.endsWith(QStringLiteral("==")));
    EXPECT_NE(saltA, storedRow(b.id).toString(u"password_salt"));
    // Both users have the password "pw", so only the differing salts can make the hashes differ.
    EXPECT_NE(storedRow(a.id).toString(u"password_hash"), storedRow(b.id).toString(u"password_hash"));
    EXPECT_TRUE(crypto::isHashedSecret(storedRow(a.id).toString(u"password_hash")));
    // The login is trimmed and matched regardless of case, while the password is taken literally:
    // a trailing space makes it wrong.
    EXPECT_TRUE(users.authenticate(QStringLiteral(" A "), QStringLiteral("pw")));
    EXPECT_FALSE(users.authenticate(QStringLiteral("a"), QStringLiteral("pw ")));

    // Neither a new password nor clearing: hash and salt stay, also when the
    // login and type change.
    const SqlRow before = storedRow(a.id);
    AppUserDraft keep;
    keep.id = a.id;
    keep.login = QStringLiteral("a2");
    keep.userType = AppUserType::supervisor;
    const AppUserRecord kept = users.save(keep);
    EXPECT_EQ(kept.userType, AppUserType::supervisor);
    EXPECT_EQ(storedRow(a.id).toString(u"password_hash"), before.toString(u"password_hash"));
    EXPECT_EQ(storedRow(a.id).toString(u"password_salt"), before.toString(u"password_salt"));

    AppUserDraft clear = keep;
    clear.clearPassword = true;
    // Clearing wins over a new password given in the same draft, so the hash ends up NULL and not
    // as a hash of this text.
    clear.newPassword = QStringLiteral("ignored");
    EXPECT_FALSE(users.save(clear).hasPassword);
    EXPECT_TRUE(storedRow(a.id).isNull(u"password_hash"));
}

TEST_F(LocalUsersRepositoryTest, NewUserGetsItsPreferencesRow)
{
    const AppUserRecord saved = save(QStringLiteral("b"));
    // Saving a new user also inserts the settings row, holding an empty JSON object; without that
    // row there would be no first row to take.
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT ui_json FROM user_settings WHERE user_id = ?"), {saved.id})
                  .first()
                  .toString(u"ui_json"),
              QStringLiteral("{}"));
}

TEST(AppUserTypeTest, NamesAndReading)
{
    EXPECT_EQ(appUserTypeFromName(QStringLiteral("supervisor")), AppUserType::supervisor);
    // Another text, another case included, reads as a plain user.
    EXPECT_EQ(appUserTypeFromName(QStringLiteral("Supervisor")), AppUserType::user);
    EXPECT_EQ(appUserTypeName(AppUserType::user), QStringLiteral("user"));
    EXPECT_EQ(appUserTypeName(AppUserType::supervisor), QStringLiteral("supervisor"));
}

TEST(AppUserSessionTest, FiltersAndRights)
{
    const AppUserSession manager = AppUserSession::serviceManager();
    const AppUserSession supervisor(5, QStringLiteral("boss"), AppUserType::supervisor);
    const AppUserSession user(6, QStringLiteral("u"), AppUserType::user, {1, 2}, {9});
    // The login alone gives no manager rights.
    const AppUserSession fakeManager(7, QStringLiteral("manager"), AppUserType::user);

    EXPECT_TRUE(manager.isServiceManager());
    EXPECT_FALSE(fakeManager.isServiceManager());
    EXPECT_TRUE(manager.isSupervisor() && supervisor.isSupervisor());
    EXPECT_FALSE(user.isSupervisor() || fakeManager.isSupervisor());
    EXPECT_TRUE(manager.allowsAdministration(12345));
    // Being a supervisor does not open organisations: with no assigned ids even 1 is refused,
    // while the manager needs no list.
    EXPECT_FALSE(supervisor.allowsAdministration(1));
    EXPECT_TRUE(user.allowsAdministration(2));
    EXPECT_FALSE(user.allowsAdministration(3));
    EXPECT_TRUE(supervisor.canOpenSummaryReports());
    EXPECT_TRUE(user.canOpenSummaryReports());
    EXPECT_FALSE(fakeManager.canOpenSummaryReports());

    const QList<qint64> reports{9, 8, 9};
    const std::function<qint64(const qint64 &)> idOf = [](const qint64 &v) { return v; };
    // The filter keeps order and duplicates: of 9, 8, 9 with only 9 assigned, both nines stay.
    EXPECT_EQ(user.filterVisibleSummaryReports(reports, idOf), (QList<qint64>{9, 9}));
    EXPECT_EQ(manager.filterVisibleSummaryReports(reports, idOf), reports);
    // A supervisor may open the summary reports, yet sees none that are not assigned.
    EXPECT_TRUE(supervisor.filterVisibleSummaryReports(reports, idOf).isEmpty());
}
