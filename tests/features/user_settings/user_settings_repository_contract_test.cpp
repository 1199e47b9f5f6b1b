/*
 * Runs one set of tests against two ways of storing preferences: straight in a local database and
 * settings file, and through a client talking to a test server. Each store wraps its setup behind
 * the same small interface, which offers a repository acting as a user and one acting as the
 * service manager. Both begin with the same preferences in the settings file and a user without a
 * preferences row, so the same expectations hold for both. The tests see only that interface.
 */
#include "features/user_settings/data/local_user_settings_repository.h"
#include "features/user_settings/data/remote_user_settings_repository.h"

#include "features/users/data/local_users_repository.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The two stores keep no deliberate difference: the remote one ignores the
// user id it is given, since the server takes the user from the token, and
// the suite always passes the id of the caller the client logged in as.

namespace {

UserUiConfig prefs(std::optional<double> zoom, std::optional<bool> freeze)
{
    UserUiConfig c;
    c.worksheetZoom = zoom;
    c.worksheetFreezeHeaders = freeze;
    return c;
}

// The preferences the settings file holds before each case.
const UserUiConfig kFilePreferences = prefs(1.5, false);

// A user "anna" whose preferences row does not exist yet.
qint64 addUserWithoutPreferences(const std::shared_ptr<LocalDatabase> &main)
{
    // The password is needed because the remote store logs in as this user.
    AppUserDraft draft;
    draft.login = QStringLiteral("anna");
    draft.newPassword = QStringLiteral("pw");
    const qint64 id = LocalUsersRepository(main).save(draft).id;
    // Makes sure no row is left from creating the user, so the first load has to take the shared
    // preferences.
    main->execute(QStringLiteral("DELETE FROM user_settings WHERE user_id = ?"), {id});
    return id;
}

// The tests pass userId to the user's repository in every call and give no id to the manager's. A
// store must set it in its constructor.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The store as the user "anna" and as the service manager.
    virtual UserSettingsRepository &asUser() = 0;
    virtual UserSettingsRepository &asManager() = 0;
    qint64 userId = 0;
};

class LocalStore final : public SettingsStore {
public:
    // The file preferences are saved before the repository is made, and the user is added to the
    // same database that the repository reads.
    LocalStore()
    {
        _appRoot = QDir(_dir.path()).filePath(QStringLiteral("app"));
        QDir().mkpath(_appRoot);
        _year.emplace(FixtureYear::createEmpty(QDir(_dir.path()).filePath(QStringLiteral("year"))));
        AppRuntimeConfigChanges changes;
        changes.userUi = kFilePreferences;
        saveAppRuntimeConfig(_appRoot, loadOrCreateAppRuntimeConfig(_appRoot).copyWith(changes));
        userId = addUserWithoutPreferences(_year->databases().main);
        _repository.emplace(_year->main(), _appRoot);
    }
    // One repository serves both roles; the presence of a user id in the call decides between the
    // row and the file.
    UserSettingsRepository &asUser() override { return *_repository; }
    UserSettingsRepository &asManager() override { return *_repository; }

private:
    QTemporaryDir _dir;
    QString _appRoot;
    std::optional<FixtureYear> _year;
    std::optional<LocalUserSettingsRepository> _repository;
};

// Puts the shared preferences into the server's own settings, as the local store does with its
// file.
HttpTestServer::Options serverOptions()
{
    HttpTestServer::Options o;
    o.adjustSettings = [](AppRuntimeConfig &c) { c.userUi = kFilePreferences; };
    return o;
}

class RemoteStore final : public SettingsStore {
public:
    // Two clients are needed because the server takes the caller from the login, so one client
    // cannot be the user and the manager at once. The user is added directly to the server's
    // database, and this has to happen before anna logs in.
    RemoteStore()
        : _server(serverOptions()), _userClient(url(), QString()), _managerClient(url(), QString()),
          _user(_userClient), _manager(_managerClient)
    {
        userId = addUserWithoutPreferences(_server.context().databases().main);
        _userClient.loginValue(QStringLiteral("anna"), QStringLiteral("pw"));
        _managerClient.loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
    UserSettingsRepository &asUser() override { return _user; }
    UserSettingsRepository &asManager() override { return _manager; }

private:
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.port()); }

    // The order of these members matters: url() asks the server for its port while the clients are
    // being initialised, and each repository is given a client that must already exist.
    // Destruction runs the other way, with the server last.
    HttpTestServer _server;
    OrvantaApiClient _userClient;
    OrvantaApiClient _managerClient;
    RemoteUserSettingsRepository _user;
    RemoteUserSettingsRepository _manager;
};

struct UserSettingsRepositoryContractDefinition {
    using Stores = StoresByKind<SettingsStore, LocalStore, RemoteStore>;
    // The two stores do not differ on purpose anywhere.
    using Behaviour = NoDeliberateDifferences;
    static inline const DeliberateDifferences<Behaviour> differences{};
};

class UserSettingsRepositoryContract : public StoreContractTest<UserSettingsRepositoryContractDefinition> {
protected:
    // The base SetUp() has to run first, because the pointer is taken from the stores it prepares.
    // The stores keep ownership.
    void SetUp() override
    {
        StoreContractTest::SetUp();
        store = &stores->store();
    }
    SettingsStore *store = nullptr;
};

} // namespace

// The user's first load fixes a copy of the shared preferences. When the manager then changes them
// to 3.0, the user still reads 1.5.
TEST_P(UserSettingsRepositoryContract, AUserStartsWithTheSharedPreferencesAndThenKeepsItsOwn)
{
    EXPECT_EQ(store->asUser().load(store->userId), kFilePreferences);
    store->asManager().save(prefs(3.0, true));
    EXPECT_EQ(store->asManager().load(), prefs(3.0, true));
    EXPECT_EQ(store->asUser().load(store->userId), kFilePreferences);
}

// Checks the opposite direction: what the user saves must not reach the manager's preferences.
TEST_P(UserSettingsRepositoryContract, SavesOfTheUserAndOfTheManagerStayApart)
{
    store->asUser().save(prefs(0.75, true), store->userId);
    EXPECT_EQ(store->asUser().load(store->userId), prefs(0.75, true));
    EXPECT_EQ(store->asManager().load(), kFilePreferences);

    // Preferences with nothing set clear the user's own.
    store->asUser().save(UserUiConfig(), store->userId);
    // The result is empty, not the shared preferences: a cleared user does not fall back to them.
    EXPECT_EQ(store->asUser().load(store->userId), UserUiConfig());
}

// A zoom of 9.0 is accepted by the save without an error and reads back as 4.0. The unset header
// preference stays unset on the way.
TEST_P(UserSettingsRepositoryContract, OutOfRangeZoomReadsClamped)
{
    store->asUser().save(prefs(9.0, std::nullopt), store->userId);
    EXPECT_EQ(store->asUser().load(store->userId), prefs(4.0, std::nullopt));
}

INSTANTIATE_STORE_CONTRACT(UserSettingsRepositoryContract);
