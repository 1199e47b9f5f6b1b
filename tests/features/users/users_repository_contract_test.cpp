#include "features/users/data/local_users_repository.h"
#include "features/users/data/remote_users_repository.h"

#include "core/database/sqlite_local_database_factory.h"
#include "core/database/sqlite_platform.h"
#include "core/utils/app_error.h"
#include "features/users/data/app_user_password_codec.h"
#include "shared/api/orvanta_api_client.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Where the two stores differ on purpose, and nowhere else.
struct Differences {
    // Locally logins compare under SQLite's NOCASE (A–Z only); the remote
    // store folds the server's list itself, Cyrillic letters included.
    bool findByLoginFoldsCyrillic = false;
    // A stored user without a password logs in locally with the empty
    // password; the server issues no token without a credential.
    bool passwordlessUserLogsIn = false;
    // A successful remote authenticate logs the client in as that user, who
    // may then lack the rights of the users' routes (see backToSupervisor).
};

// One implementation under test, with the main database that holds its rows.
class UsersStore {
public:
    virtual ~UsersStore() = default;
    virtual UsersRepository &repository() = 0;
    virtual LocalDatabase &mainDatabase() = 0;
    // After an authenticate, the caller of the store is a supervisor again.
    virtual void backToSupervisor() {}
};

class LocalStore final : public UsersStore {
public:
    LocalStore()
    {
        initSqliteForPlatform();
        AppUserPasswordCodec::setIterations(1000);
        _database = SqliteLocalDatabaseFactory(_dir.path() + QStringLiteral("/main.db")).open();
        _repository = std::make_unique<LocalUsersRepository>(_database);
    }
    UsersRepository &repository() override { return *_repository; }
    LocalDatabase &mainDatabase() override { return *_database; }

private:
    QTemporaryDir _dir;
    std::shared_ptr<LocalDatabase> _database;
    std::unique_ptr<LocalUsersRepository> _repository;
};

class RemoteStore final : public UsersStore {
public:
    RemoteStore()
        : _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), QString()), _repository(_client)
    {
        backToSupervisor();
    }
    // The users' routes need a supervisor: the service manager logs in
    // (which is no stored user, so authenticate answers none).
    void backToSupervisor() override
    {
        EXPECT_FALSE(_repository.authenticate(QStringLiteral("manager"), QStringLiteral("manager-secret")));
    }
    UsersRepository &repository() override { return _repository; }
    LocalDatabase &mainDatabase() override { return *_server.context().databases().main; }

private:
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteUsersRepository _repository;
};

struct UsersRepositoryContractDefinition {
    using Stores = StoresByKind<UsersStore, LocalStore, RemoteStore>;
    using Behaviour = Differences;
    static inline const DeliberateDifferences<Differences> differences{
        .local = {.findByLoginFoldsCyrillic = false, .passwordlessUserLogsIn = true},
        .remote = {.findByLoginFoldsCyrillic = true, .passwordlessUserLogsIn = false},
    };
};

class UsersRepositoryContract : public StoreContractTest<UsersRepositoryContractDefinition> {
protected:
    void SetUp() override
    {
        StoreContractTest::SetUp();
        store = &stores->store();
        diff = behaviour();
    }

    UsersRepository &users() { return store->repository(); }

    AppUserRecord save(const QString &login, std::optional<QString> password = std::nullopt,
                       std::optional<qint64> id = std::nullopt)
    {
        AppUserDraft d;
        d.id = id;
        d.login = login;
        d.newPassword = password;
        return users().save(d);
    }

    // The message and the kind of a save's failure; an empty message when
    // the save went through.
    std::pair<QString, AppError::Kind> saveFailure(const QString &login)
    {
        AppUserDraft d;
        d.login = login;
        try {
            users().save(d);
        } catch (const AppError &e) {
            return {e.message(), e.kind()};
        }
        return {};
    }

    UsersStore *store = nullptr;
    Differences diff;
};

} // namespace

TEST_P(UsersRepositoryContract, LoginRules)
{
    EXPECT_FALSE(users().hasAnyUsers());
    const AppUserRecord ivanov = save(QStringLiteral("  Ivanov "), QStringLiteral("pw"));
    EXPECT_EQ(ivanov.login, QStringLiteral("Ivanov"));
    EXPECT_TRUE(ivanov.hasPassword);
    EXPECT_TRUE(users().hasAnyUsers());

    constexpr auto argument = AppError::Kind::InvalidArgument;
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("   "), QStringLiteral("login is required")},
        {QStringLiteral(" MaNaGeR "), QStringLiteral("login is reserved")},
        {QStringLiteral("IVANOV"), QStringLiteral("login already exists")},
        // Logins that display as another one.
        {QStringLiteral("manager\u200B"), QStringLiteral("Логин содержит невидимые или управляющие символы")},
        {QStringLiteral("iva\u00ADnov"), QStringLiteral("Логин содержит невидимые или управляющие символы")},
        {QStringLiteral("a\u0007b"), QStringLiteral("Логин содержит невидимые или управляющие символы")},
        {QStringLiteral("\u202Eroot"), QStringLiteral("Логин содержит невидимые или управляющие символы")},
        {QStringLiteral("a\u2028b"), QStringLiteral("Логин содержит невидимые или управляющие символы")},
        {QString::fromUcs4(U"smile\U0001F600"), QString()},
        // Saving compares under NOCASE on both sides: Cyrillic logins that
        // differ in case are different logins.
        {QStringLiteral("Петров"), QString()},
        {QStringLiteral("петров"), QString()},
    };
    for (const auto &[login, failure] : cases) {
        SCOPED_TRACE(login.toStdString());
        const auto [message, kind] = saveFailure(login);
        EXPECT_EQ(message, failure);
        // A taken login is a clash with a stored user; the others are the
        // draft's own fault.
        if (!failure.isEmpty()) {
            EXPECT_EQ(kind, failure == QLatin1String("login already exists") ? AppError::Kind::Conflict : argument);
        }
    }

    EXPECT_EQ(users().findByLogin(QStringLiteral(" ivanov "))->id, ivanov.id);
    EXPECT_FALSE(users().findByLogin(QStringLiteral(" manager ")));
    EXPECT_FALSE(users().findByLogin(QStringLiteral("  ")));
    EXPECT_EQ(users().findById(ivanov.id)->login, QStringLiteral("Ivanov"));
    EXPECT_FALSE(users().findById(ivanov.id + 100));
}

TEST_P(UsersRepositoryContract, CyrillicLoginLookUp)
{
    const AppUserRecord petr = save(QStringLiteral("Пётр"));
    EXPECT_EQ(users().findByLogin(QStringLiteral("Пётр"))->id, petr.id);
    const auto folded = users().findByLogin(QStringLiteral("пётр"));
    EXPECT_EQ(folded.has_value(), diff.findByLoginFoldsCyrillic);
}

TEST_P(UsersRepositoryContract, PasswordsAndAuthentication)
{
    const AppUserRecord a = save(QStringLiteral("a"), QStringLiteral("pw"));
    EXPECT_EQ(users().authenticate(QStringLiteral(" A "), QStringLiteral("pw"))->id, a.id);
    EXPECT_FALSE(users().authenticate(QStringLiteral("a"), QStringLiteral("pw ")));
    EXPECT_FALSE(users().authenticate(QStringLiteral("nobody"), QStringLiteral("pw")));
    store->backToSupervisor();

    // Neither a new password nor clearing: the password stays, also when
    // the login and type change.
    AppUserDraft keep;
    keep.id = a.id;
    keep.login = QStringLiteral("a2");
    keep.userType = AppUserType::supervisor;
    const AppUserRecord kept = users().save(keep);
    EXPECT_EQ(kept.userType, AppUserType::supervisor);
    EXPECT_TRUE(kept.hasPassword);
    EXPECT_EQ(users().authenticate(QStringLiteral("a2"), QStringLiteral("pw"))->id, a.id);
    store->backToSupervisor();

    AppUserDraft clear = keep;
    clear.clearPassword = true;
    clear.newPassword = QStringLiteral("ignored");
    EXPECT_FALSE(users().save(clear).hasPassword);
    EXPECT_FALSE(users().authenticate(QStringLiteral("a2"), QStringLiteral("ignored")));
    store->backToSupervisor();

    const AppUserRecord nopass = save(QStringLiteral("nopass"));
    EXPECT_FALSE(nopass.hasPassword);
    EXPECT_FALSE(users().authenticate(QStringLiteral("nopass"), QStringLiteral("x")));
    EXPECT_EQ(users().authenticate(QStringLiteral("nopass"), QString()).has_value(), diff.passwordlessUserLogsIn);
}

TEST_P(UsersRepositoryContract, AssignmentsListingAndDeletion)
{
    store->mainDatabase().execute(QStringLiteral(
        "INSERT INTO administration (id, title, medical_type, sort) VALUES (501, 'A', 0, 0), (502, 'B', 0, 1)"));
    store->mainDatabase().execute(QStringLiteral("INSERT INTO summary_reports (id, title, date_update) VALUES (7, 'S', 0)"));
    AppUserDraft d;
    d.login = QStringLiteral("b");
    d.administrationIds = {502, 501, 502};
    d.summaryReportIds = {7};
    const AppUserRecord saved = users().save(d);
    EXPECT_EQ(saved.administrationIds, (QList<qint64>{501, 502}));
    EXPECT_EQ(saved.summaryReportIds, (QList<qint64>{7}));
    save(QStringLiteral("A"));

    const QList<AppUserRecord> list = users().listUsers();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].login, QStringLiteral("A"));
    EXPECT_EQ(list[1], saved);

    // An unknown organisation fails the save and keeps what was stored.
    d.id = saved.id;
    d.administrationIds = {501, 999};
    EXPECT_ANY_THROW(users().save(d));
    EXPECT_EQ(users().findById(saved.id)->administrationIds, (QList<qint64>{501, 502}));

    d.administrationIds.clear();
    d.summaryReportIds.clear();
    const AppUserRecord cleared = users().save(d);
    EXPECT_TRUE(cleared.administrationIds.isEmpty());
    EXPECT_TRUE(cleared.summaryReportIds.isEmpty());

    users().softDelete(saved.id);
    EXPECT_FALSE(users().findById(saved.id));
    ASSERT_EQ(users().listUsers().size(), 1);
    EXPECT_EQ(save(QStringLiteral("B")).login, QStringLiteral("B"));
}

// A save whose user cannot be read back afterwards fails as a broken
// precondition, with the same text in both modes.
TEST_P(UsersRepositoryContract, UserLostAfterSave)
{
    store->mainDatabase().execute(QStringLiteral(
        "CREATE TRIGGER users_vanish AFTER INSERT ON users BEGIN UPDATE users SET deleted = 1 WHERE id = NEW.id; END"));
    const auto [message, kind] = saveFailure(QStringLiteral("ghost"));
    EXPECT_EQ(message, QStringLiteral("User not found after save"));
    EXPECT_EQ(kind, AppError::Kind::State);
}

INSTANTIATE_STORE_CONTRACT(UsersRepositoryContract);
