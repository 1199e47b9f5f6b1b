/*
 * Runs the whole client window over real year databases in a temporary folder. The fixture writes
 * two years and a settings file, makeApp opens the pair those settings name and waits for the user
 * session, and run turns an operation that ends in a callback into a returned error. Tests then
 * act through the session data, the user session or the router and compare the settings, the
 * router identity and the files on disk. Users and extra storages have to be written before
 * makeApp, because the app starts from what it finds then.
 */
#include "client/presentation/app.h"
#include "client/local_year_opening.h"

#include "core/utils/crypto_library.h"
#include "core/utils/zip_library.h"
#include "shared/services/export/xlsxwriter_library.h"

#include "client/presentation/database_dropdown.h"
#include "client/presentation/home_screen.h"
#include "client/presentation/orvanta_app_shell.h"
#include "client/presentation/orvanta_window_title_controller.h"
#include "client/presentation/report_year_selector.h"
#include "core/router/orvanta_escape_stack.h"
#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "features/users/data/app_user_password_codec.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/database/year_database_session_service.h"
#include "features/legacy_import/legacy_import_test_support.h"
#include "support/fixture_year.h"
#include "support/signal_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Questions and results that would open a dialog are recorded in members instead, so a test can
// check that they came up and nothing waits for a click.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path();
        storage = root + QStringLiteral("/database");
        for (int year : {2024, 2025}) {
            FixtureYear y = FixtureYear::create(storage + QStringLiteral("/%1").arg(year), year);
            // Only 2025 gets a sub-report, so tests that switch the level have to be in that year.
            if (year == 2025)
                levelId = y.addSubReport(QStringLiteral("Первый"));
            // Closing leaves the files to be opened anew by the app, and in the rollback journal
            // that the write-ahead log test starts from.
            y.close();
        }
        settings = loadOrCreateAppRuntimeConfig(root);
        AppRuntimeConfigChanges changes;
        changes.databases = QList<DatabaseStorageEntry>{{QStringLiteral("Основная база"), storage}};
        changes.activeDatabasePath = storage;
        changes.year = 2025;
        // The member and the saved file are kept equal: makeApp is given the member, while tests
        // read the file to see whether the app saved a change.
        settings = settings.copyWith(changes);
        saveAppRuntimeConfig(root, settings);
    }

    // Opens the pair, shows the window and returns once the user session is ready. A hook that the
    // test has set is kept; the two recording hooks fill only empty places.
    std::unique_ptr<App> makeApp(App::Environment environment = {})
    {
        if (!environment.askCreateNextYear)
            environment.askCreateNextYear = [this](QWidget *, int year) {
                asked.append(year);
                // createAnswer is read when the question comes up, so a test can change the answer
                // after the app is made.
                return std::optional<bool>(createAnswer);
            };
        if (!environment.showDeleteResult)
            environment.showDeleteResult = [this](QWidget *, bool fresh, int deleted, int active) {
                // Written as fresh|deleted|active, with the flag as 0 or 1: "0|2025|2024" says
                // that 2025 was deleted and the existing 2024 opened.
                deleteResults.append(QStringLiteral("%1|%2|%3").arg(fresh).arg(deleted).arg(active));
            };
        // Set without a check, also over a test's own hook: the year created after the last one is
        // deleted is then 2030, whatever the clock says.
        environment.currentCalendarYear = [] { return 2030; };
        const YearSqliteDatabases pair = YearDatabaseSessionService(root).openYearDatabasesForConfig(settings);
        auto app = std::make_unique<App>(root, settings, pair, false, environment);
        app->resize(1000, 700);
        app->show();
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(waitFor([&] { return app->userSession()->isInitialized(); }));
        return app;
    }

    // Starts the operation, waits for its callback and hands back the error. nullopt doesn't prove
    // that something changed: a cancelled clone and a refused earlier year give it too, so callers
    // also check the settings or the files.
    std::optional<QString> run(const std::function<void(SessionOperationDone)> &operation)
    {
        bool done = false;
        std::optional<QString> error;
        operation([&](const std::optional<QString> &e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return error;
    }

    // Declared first and so destroyed last of the members; its destructor removes the folder with
    // the databases in it.
    QTemporaryDir dir;
    QString root;
    QString storage;
    qint64 levelId = 0;
    AppRuntimeConfig settings;
    // The years for which creation was offered, in order; empty means that the question never came
    // up.
    QList<int> asked;
    bool createAnswer = true;
    QStringList deleteResults;
};

} // namespace

TEST_F(AppTest, StartsAtHomeAsServiceManagerOfADatabaseWithoutUsers)
{
    auto app = makeApp();
    EXPECT_TRUE(app->userSession()->isServiceManager());
    EXPECT_FALSE(app->userSession()->loginRequired());
    EXPECT_EQ(app->router()->currentLocation(), QStringLiteral("/"));
    // The page is waited for, as the location can be right before its widget is on top.
    ASSERT_TRUE(waitFor([&] { return qobject_cast<HomeScreen *>(app->shell()->topPageWidget()) != nullptr; }));
    // The identity joins storage path, year and level, with "annual" when no sub-report is chosen.
    // A change in one of the three means another router.
    EXPECT_EQ(app->routerIdentity(), storage + QStringLiteral("|2025|annual"));
    EXPECT_EQ(appRootNavigatorKey().data(), app->router()) << "Escape goes back on this router";
}

// The zip, Excel and crypto libraries are opened when first needed; the start
// of a year without users up to its home screen needs none of them.
TEST_F(AppTest, TheHomeScreenOfAYearWithoutUsersOpensNoZipExcelOrCryptoLibrary)
{
    // isLoaded is static and tells about the process, not about one App. A library that was open
    // already would make the checks below say nothing about the start, so the test stops here.
    ASSERT_FALSE(ZipLibrary::isLoaded() || XlsxWriterLibrary::isLoaded() || CryptoLibrary::isLoaded())
        << "the fixture loaded one already";
    auto app = makeApp();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<HomeScreen *>(app->shell()->topPageWidget()) != nullptr; }));
    // Lets work run that the home screen has queued, so that a library opened just after showing
    // is noticed as well.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ZipLibrary::isLoaded());
    EXPECT_FALSE(XlsxWriterLibrary::isLoaded());
    EXPECT_FALSE(CryptoLibrary::isLoaded());
}

namespace {

// The journal mode a database file is in, as its header records it: 1 a
// rollback journal, 2 the write-ahead log.
int journalFormatOf(const QString &path)
{
    QFile file(path);
    // -1 for a file that can't be opened or is shorter than 20 bytes; it equals neither format, so
    // the comparisons fail and don't pass by chance.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The file is read directly, without a database connection. In the SQLite header the byte at
    // offset 18 is the write version, which is what tells the two journal modes apart.
    const QByteArray header = file.read(20);
    return header.size() == 20 ? int(header.at(18)) : -1;
}

} // namespace

// The start opens the year as its files were left (closed in their rollback
// journal) and only once the home screen is up switches both to the
// write-ahead log, which writes and syncs them.
TEST_F(AppTest, TheStartsPairGoesOverToTheWriteAheadLogOnceTheHomeIsShown)
{
    const QStringList files = {storage + QStringLiteral("/2025/main.db"), storage + QStringLiteral("/2025/data0.db")};
    // The later change from 1 to 2 means something only if both files start at 1.
    for (const QString &file : files)
        ASSERT_EQ(journalFormatOf(file), 1) << file.toStdString() << ": the fixture left it in WAL";

    // The pair is opened here and not in makeApp, because the files have to be looked at between
    // opening and showing.
    LocalYearOpening opening = openActiveStorageYear(root, settings);
    ASSERT_EQ(opening.status, LocalYearOpening::Status::Opened) << opening.errorText.toStdString();
    for (const QString &file : files)
        EXPECT_EQ(journalFormatOf(file), 1) << file.toStdString() << ": switched before the home was shown";
    // A query through the open connection shows that the pair already works before the switch.
    EXPECT_EQ(opening.databases->main->rawQuery(QStringLiteral("PRAGMA user_version")).front().value(0).toInt(), 25);

    auto app = std::make_unique<App>(root, settings, *opening.databases);
    app->resize(1000, 700);
    app->show();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<HomeScreen *>(app->shell()->topPageWidget()) != nullptr; }));
    // The switch follows the home screen and isn't finished with it, so each file is waited for on
    // its own.
    for (const QString &file : files)
        EXPECT_TRUE(waitFor([&] { return journalFormatOf(file) == 2; })) << file.toStdString();
}

TEST_F(AppTest, YearAndLevelSwitchesReopenThePairAndRebuildTheScreens)
{
    auto app = makeApp();
    // Kept to compare addresses: a switch that changes the identity must give another router, one
    // that changes nothing must keep it.
    OrvantaRouter *first = app->router();
    const auto mainBefore = app->currentPair()->main;

    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchReportYear(app.get(), 2024, d); }),
              std::nullopt);
    EXPECT_EQ(app->settings().year, 2024);
    // Read back from disk, so the new year also holds for the next start.
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(root).year, 2024) << "the settings file follows";
    EXPECT_NE(app->router(), first) << "a new router for the new identity";
    EXPECT_NE(app->currentPair()->main, mainBefore);
    EXPECT_EQ(app->router()->currentLocation(), QStringLiteral("/"));

    OrvantaRouter *second = app->router();
    // 2024 is open already. The call succeeds but must not rebuild the screens, which would lose
    // the user's place.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchReportYear(app.get(), 2024, d); }),
              std::nullopt);
    EXPECT_EQ(app->router(), second) << "the same year changes nothing";

    // Back to 2025 first, as the level was added to that year alone.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchReportYear(app.get(), 2025, d); }),
              std::nullopt);
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchActiveSubReport(levelId, d); }),
              std::nullopt);
    EXPECT_EQ(app->settings().activeSubReportId, levelId);
    // A level has its own data file, named by its id, next to main.db of the year.
    EXPECT_TRUE(QFile::exists(storage + QStringLiteral("/2025/data%1.db").arg(levelId)));
    EXPECT_EQ(app->routerIdentity(), storage + QStringLiteral("|2025|%1").arg(levelId));
    // nullopt chooses the annual data again, and the identity ends in "annual" instead of an id.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchActiveSubReport(std::nullopt, d); }),
              std::nullopt);
    EXPECT_EQ(app->routerIdentity(), storage + QStringLiteral("|2025|annual"));
}

TEST_F(AppTest, EarlierYearWithoutDatabaseIsRefusedWithANotice)
{
    auto app = makeApp();
    // 2020 lies before the open year and has no folder. That is told to the user in a notice and
    // isn't an error of the operation, hence nullopt; a later year would be offered for creation
    // instead.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchReportYear(app.get(), 2020, d); }),
              std::nullopt);
    EXPECT_EQ(app->settings().year, 2025);
    ASSERT_NE(OrvantaNotice::of(app->window()), nullptr);
    EXPECT_EQ(OrvantaNotice::of(app->window())->text(), QStringLiteral("База данных за 2020 год не обнаружена"));
}

// The database has no users, so the app runs as service manager, who may clone as well.
TEST_F(AppTest, LaterYearIsClonedOnlyForASupervisorWhoConfirms)
{
    auto app = makeApp();
    createAnswer = false;
    // A declined question ends the operation without an error; the folder check shows that nothing
    // was prepared before the answer.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchReportYear(app.get(), 2026, d); }),
              std::nullopt);
    EXPECT_EQ(asked, QList<int>{2026});
    EXPECT_FALSE(QDir(storage + QStringLiteral("/2026")).exists()) << "«Отмена» creates nothing";

    createAnswer = true;
    // The same call again, now confirmed: the year is created and opened in one operation.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchReportYear(app.get(), 2026, d); }),
              std::nullopt);
    EXPECT_EQ(app->settings().year, 2026);
    EXPECT_TRUE(QFile::exists(storage + QStringLiteral("/2026/main.db")));
    EXPECT_EQ(app->routerIdentity(), storage + QStringLiteral("|2026|annual"));
}

// However a year with users is reached, its users log in: a year copied
// from one with users used to open under the login of the source year.
TEST_F(AppTest, AYearClonedFromOneWithUsersAsksForALogin)
{
    {
        auto pair = YearDatabaseSessionService(root).openYearDatabasesForConfig(settings);
        // The codec makes the hash and salt that the login checks, so the row can be logged into
        // with the same password.
        const auto encoded = AppUserPasswordCodec::encode(QStringLiteral("pw"));
        pair.main->execute(QStringLiteral("INSERT INTO users (login, user_type, password_hash, password_salt) "
                                          "VALUES ('boss', 'supervisor', ?, ?)"),
                           {encoded.hash, encoded.salt});
        // The app opens these files itself, so the pair used to add the user is closed first.
        pair.closeBoth();
    }
    auto app = makeApp();
    ASSERT_TRUE(app->userSession()->loginRequired());
    std::optional<AppUserSessionService::LoginAnswer> answer;
    app->userSession()->login(QStringLiteral("boss"), QStringLiteral("pw"), [&](auto a) { answer = a; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->accepted);

    // The supervisor is logged in and createAnswer is true by default, so the clone goes through.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchReportYear(app.get(), 2026, d); }),
              std::nullopt);
    ASSERT_EQ(app->settings().year, 2026);
    EXPECT_TRUE(app->userSession()->loginRequired()) << "the copied year has the same users";
    // The supervisor's login belonged to 2025. In 2026 the same person has no rights until logging
    // in again.
    EXPECT_FALSE(app->userSession()->isSupervisor());
    // The new router reaches the login screen by its own redirect, which is waited for.
    EXPECT_TRUE(waitFor([&] { return app->router()->currentLocation().startsWith(QStringLiteral("/app-user-login")); }));
}

// Admin mode belongs to whoever switched it on: another user at the same
// window, or another year or level, starts without it.
TEST_F(AppTest, AdminModeEndsAtEveryLoginLogoutAndSwitch)
{
    {
        auto pair = YearDatabaseSessionService(root).openYearDatabasesForConfig(settings);
        // Both are supervisors, so a change of user changes the person but not the rights; admin
        // mode can't end merely because the new user is of a lesser type.
        for (const char *login : {"boss", "ivanov"}) {
            const auto encoded = AppUserPasswordCodec::encode(QStringLiteral("pw"));
            pair.main->execute(QStringLiteral("INSERT INTO users (login, user_type, password_hash, password_salt) "
                                              "VALUES (?, 'supervisor', ?, ?)"),
                               {QString::fromLatin1(login), encoded.hash, encoded.salt});
        }
        pair.closeBoth();
    }
    auto app = makeApp();
    // Waits for the answer before returning, since the callback writes to a local variable, and
    // reports whether the login was accepted.
    const auto logIn = [&](const QString &login) {
        std::optional<AppUserSessionService::LoginAnswer> answer;
        app->userSession()->login(login, QStringLiteral("pw"), [&](auto a) { answer = a; });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
        return answer && answer->accepted;
    };
    ASSERT_TRUE(logIn(QStringLiteral("boss")));

    struct Step {
        const char *name;
        std::function<void()> run;
    };
    // The steps run in this order on one App, so each starts from what the one before left.
    const QList<Step> steps = {
        {"another user logs in over the session", [&] { EXPECT_TRUE(logIn(QStringLiteral("ivanov"))); }},
        {"logout", [&] {
             // The check comes after the new login: the mode must not outlast the logout, nor come
             // back when the same user returns.
             app->userSession()->logout();
             EXPECT_TRUE(logIn(QStringLiteral("boss")));
         }},
        {"level switch", [&] {
             EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchActiveSubReport(levelId, d); }),
                       std::nullopt);
         }},
    };
    for (const Step &step : steps) {
        // Admin mode is to be tried with a user logged in, so a session that an earlier step ended
        // is replaced first.
        if (!app->userSession()->currentSession()) {
            ASSERT_TRUE(logIn(QStringLiteral("boss"))) << step.name;
        }
        app->adminMode()->enable();
        // Without this the check after the step would also pass if the mode had never gone on.
        ASSERT_TRUE(app->adminMode()->isAdminMode());
        step.run();
        EXPECT_FALSE(app->adminMode()->isAdminMode()) << step.name;
    }
}

TEST_F(AppTest, OrdinaryUserCannotCloneOrDeleteAYear)
{
    // A user in the open year: the session asks for a login.
    {
        auto pair = YearDatabaseSessionService(root).openYearDatabasesForConfig(settings);
        const auto encoded = AppUserPasswordCodec::encode(QStringLiteral("pw"));
        pair.main->execute(QStringLiteral("INSERT INTO users (login, user_type, password_hash, password_salt) "
                                          "VALUES ('ivanov', 'user', ?, ?)"),
                           {encoded.hash, encoded.salt});
        pair.closeBoth();
    }
    auto app = makeApp();
    EXPECT_TRUE(app->userSession()->loginRequired());
    std::optional<AppUserSessionService::LoginAnswer> answer;
    app->userSession()->login(QStringLiteral("ivanov"), QStringLiteral("pw"), [&](auto a) { answer = a; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->accepted);

    const QString refused = QStringLiteral("Нет доступа: действие доступно только управляющему");
    // A missing right comes back as the error of the operation, unlike a missing earlier year,
    // which is shown as a notice. The right is checked before the question is asked.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchReportYear(app.get(), 2026, d); }), refused);
    EXPECT_TRUE(asked.isEmpty()) << "not even asked";
    // Deletion is refused with the same text, and the file check shows that the year wasn't
    // touched first.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().deleteCurrentReportYear(app.get(), d); }), refused);
    EXPECT_TRUE(QFile::exists(storage + QStringLiteral("/2025/main.db")));
    // Switching to a year that exists stays open to everyone.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchReportYear(app.get(), 2024, d); }),
              std::nullopt);
    EXPECT_EQ(app->settings().year, 2024);
}

TEST_F(AppTest, DeletingTheYearBacksItUpAndOpensTheGreatestLeft)
{
    auto app = makeApp();
    // 2025 is open and 2024 is the one year left, so 2024 opens and no year has to be created.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().deleteCurrentReportYear(app.get(), d); }),
              std::nullopt);
    EXPECT_EQ(deleteResults, QStringList{QStringLiteral("0|2025|2024")});
    EXPECT_EQ(app->settings().year, 2024);
    // The whole folder of the year goes, not just its database files.
    EXPECT_FALSE(QDir(storage + QStringLiteral("/2025")).exists());
    const QStringList zips = QDir(root + QStringLiteral("/backups/database/database/2025"))
                                 .entryList({QStringLiteral("*_delete.zip")});
    EXPECT_EQ(zips.size(), 1) << "the year is zipped before it goes";

    // Now 2024 is the last year. With nothing left to open, a year is created from
    // currentCalendarYear, which makeApp fixed at 2030: "1|2024|2030".
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().deleteCurrentReportYear(app.get(), d); }),
              std::nullopt);
    EXPECT_EQ(deleteResults.last(), QStringLiteral("1|2024|2030")) << "the last year gives a new calendar year";
    EXPECT_TRUE(QFile::exists(storage + QStringLiteral("/2030/main.db")));
}

TEST_F(AppTest, AttachAddsAStorageOnceAndMakesItActive)
{
    auto app = makeApp();
    const QString other = root + QStringLiteral("/other");
    QDir().mkpath(other);
    // attach answers with a bool and no error text: true if the storage was added. The second
    // argument asks for an import afterwards, which isn't wanted here.
    auto attach = [&](DatabaseStorageEntry entry) {
        std::optional<bool> answer;
        app->sessionData().attach(entry, false, [&](bool a) { answer = a; });
        EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
        return answer.value_or(false);
    };
    // Paths are compared by the folder they mean, so a trailing slash doesn't make a second
    // storage.
    EXPECT_FALSE(attach({QStringLiteral("Вторая"), storage + QStringLiteral("/")})) << "the same folder written otherwise";
    // The title is compared without its outer spaces, so it clashes with "Основная база" although
    // the folder is new.
    EXPECT_FALSE(attach({QStringLiteral(" Основная база "), other})) << "a title in use";
    // Nothing is left of this title once the spaces are gone, so it is refused.
    EXPECT_FALSE(attach({QStringLiteral("  "), other}));
    // The relative path "other" is taken from the application root and stored in full, and the
    // title is stored without spaces. The size of 2 below also shows that the three refused
    // entries left nothing behind.
    EXPECT_TRUE(attach({QStringLiteral(" Вторая "), QStringLiteral("other")}));
    EXPECT_EQ(app->settings().databases.size(), 2);
    EXPECT_EQ(app->settings().databases.last().title, QStringLiteral("Вторая"));
    EXPECT_EQ(app->settings().activeDatabasePath, other);
    // The new storage opens with the year that was set, 2025, and its files are created on the
    // way.
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/2025/main.db")));
}

TEST_F(AppTest, WindowTitleFollowsTheSessionAndTheRoute)
{
    QWidget window;
    // The controller is one object for the process, so what an earlier test left is cleared before
    // the window is set. Both come before makeApp, whose start already changes the title.
    OrvantaWindowTitleController::instance().reset();
    OrvantaWindowTitleController::instance().setWindow(&window);
    auto app = makeApp();
    // At home the title begins with the program name and has no level; on another screen it begins
    // with the year and names storage, level and screen.
    ASSERT_TRUE(waitFor([&] { return window.windowTitle() == QStringLiteral("Орванта - Основная база - 2025 г."); }));
    app->router()->push(QStringLiteral("/report-forms"));
    ASSERT_TRUE(waitFor([&] {
        return window.windowTitle() == QStringLiteral("2025 - Основная база - Годовой: Отчётные формы");
    }));
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().switchActiveSubReport(levelId, d); }),
              std::nullopt);
    // The level switch made a new router that starts at "/", so the screen has to be opened again.
    app->router()->push(QStringLiteral("/report-forms"));
    // The level is named by its title from the report levels store.
    ASSERT_TRUE(waitFor([&] {
        return window.windowTitle() == QStringLiteral("2025 - Основная база - Первый: Отчётные формы");
    })) << window.windowTitle().toStdString() << " at " << app->router()->currentLocation().toStdString();
    // The window is a local of this test, so the controller is cleared before it is destroyed.
    OrvantaWindowTitleController::instance().reset();
}

TEST_F(AppTest, StorageChooserStaysUsableAfterALogin)
{
    const QString other = root + QStringLiteral("/other");
    QDir().mkpath(other);
    AppRuntimeConfigChanges changes;
    changes.databases = QList<DatabaseStorageEntry>{{QStringLiteral("Основная база"), storage}, {QStringLiteral("Вторая"), other}};
    // Changed before makeApp, which passes this member to the app; the second storage gives the
    // chooser something to choose.
    settings = settings.copyWith(changes);
    {
        auto pair = YearDatabaseSessionService(root).openYearDatabasesForConfig(settings);
        const auto encoded = AppUserPasswordCodec::encode(QStringLiteral("pw"));
        pair.main->execute(QStringLiteral("INSERT INTO users (login, user_type, password_hash, password_salt) "
                                          "VALUES ('ivanov', 'user', ?, ?)"),
                           {encoded.hash, encoded.salt});
        pair.closeBoth();
    }
    auto app = makeApp();
    std::optional<AppUserSessionService::LoginAnswer> answer;
    app->userSession()->login(QStringLiteral("ivanov"), QStringLiteral("pw"), [&](auto a) { answer = a; });
    // The login screen holds this user back until the login is accepted, so reaching the home
    // screen also proves the login.
    ASSERT_TRUE(waitFor([&] { return qobject_cast<HomeScreen *>(app->shell()->topPageWidget()) != nullptr; }));
    auto *home = qobject_cast<HomeScreen *>(app->shell()->topPageWidget());
    EXPECT_TRUE(home->databaseDropdown()->canOpen());
    EXPECT_TRUE(home->databaseDropdown()->isEnabled());
    // The inner button is checked as well: in Qt a child can be disabled by itself while its
    // parent stays enabled.
    EXPECT_TRUE(home->databaseDropdown()->button()->isEnabled());
}

TEST_F(AppTest, LegacyYearImportOpensTheNewYearForASupervisorOnly)
{
    const QString staging = root + QStringLiteral("/prepared");
    // One form and one annual value, enough for an import to have something to read.
    legacytest::writeStaging(staging, {{"ovtmain/forms.json", R"([{"id":1,"formname":"f12","decipher":"Ф"}])"},
                                       {"data/annual.json", R"([{"hospital":1,"table":1,"column":1,"row":1,"data":2}])"}});
    // The tool beside the program: the application root is looked at first.
    legacytest::makeCopyingDumpTool(root, staging, root + QStringLiteral("/input"));
    const QString legacy = root + QStringLiteral("/old/2019");
    QDir().mkpath(legacy);
    // The file is created empty, so the imported data can't come from it; it comes from the JSON
    // prepared above.
    QFile(legacy + QStringLiteral("/ovtmain.mdb")).open(QIODevice::WriteOnly);

    auto app = makeApp();
    QList<int> percents;
    LegacyAccessYearImportArguments arguments;
    arguments.dataYear = 2019;
    arguments.legacyDirectoryPath = legacy;
    arguments.targetYear = 2019;
    arguments.onAccessImportProgress = [&](int p) { percents << p; };
    // No users exist, so the service manager may import. Success must also open the imported year,
    // which the checks below follow through settings, file, router and database path.
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().importLegacyAccessYear(arguments, d); }),
              std::nullopt);
    EXPECT_EQ(app->settings().year, 2019);
    // The import ends on the annual data, with no sub-report chosen.
    EXPECT_FALSE(app->settings().activeSubReportId);
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(root).year, 2019);
    ASSERT_TRUE(waitFor([&] { return app->routerIdentity().endsWith(QStringLiteral("|2019|annual")); }));
    ASSERT_TRUE(app->currentPair().has_value());
    EXPECT_TRUE(app->currentPair()->main->path().endsWith(QStringLiteral("/2019/main.db")));
    // Progress is waited for separately, as the last report need not have arrived when the
    // operation ends.
    ASSERT_TRUE(waitFor([&] { return !percents.isEmpty() && percents.last() == 100; }));

    // A failing import keeps the year that is open.
    arguments.targetYear = 2025;
    // 2025 has its files from SetUp and replacing isn't allowed, so the import must stop with an
    // error. The year opened by the first import, 2019, stays in the settings and in the open
    // pair.
    arguments.replaceExistingYear = false;
    const std::optional<QString> refusedReplace =
        run([&](SessionOperationDone d) { app->sessionData().importLegacyAccessYear(arguments, d); });
    ASSERT_TRUE(refusedReplace.has_value());
    EXPECT_TRUE(refusedReplace->contains(QStringLiteral("уже содержит файлы БД")));
    EXPECT_EQ(app->settings().year, 2019);
    ASSERT_TRUE(app->currentPair().has_value());
    EXPECT_TRUE(app->currentPair()->main->path().endsWith(QStringLiteral("/2019/main.db")));
}

TEST_F(AppTest, OrdinaryUserCannotImportALegacyYear)
{
    {
        auto pair = YearDatabaseSessionService(root).openYearDatabasesForConfig(settings);
        const auto encoded = AppUserPasswordCodec::encode(QStringLiteral("pw"));
        pair.main->execute(QStringLiteral("INSERT INTO users (login, user_type, password_hash, password_salt) "
                                          "VALUES ('ivanov', 'user', ?, ?)"),
                           {encoded.hash, encoded.salt});
        pair.closeBoth();
    }
    auto app = makeApp();
    std::optional<AppUserSessionService::LoginAnswer> answer;
    app->userSession()->login(QStringLiteral("ivanov"), QStringLiteral("pw"), [&](auto a) { answer = a; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    LegacyAccessYearImportArguments arguments;
    arguments.dataYear = 2019;
    // The root holds no old database, yet the expected text is the one about rights: the user type
    // is checked before the folder is complained about.
    arguments.legacyDirectoryPath = root;
    arguments.targetYear = 2019;
    EXPECT_EQ(run([&](SessionOperationDone d) { app->sessionData().importLegacyAccessYear(arguments, d); }),
              QStringLiteral("Нет доступа: действие доступно только управляющему"));
    // The refusal leaves no folder behind for the target year.
    EXPECT_FALSE(QDir(storage + QStringLiteral("/2019")).exists());
}

TEST_F(AppTest, ImportRequestedWithANewStorageOpensTheDialog)
{
    QList<int> shown;
    App::Environment environment;
    // makeApp fills in only its own hooks and leaves this one, so the request to show the dialog
    // is recorded here.
    environment.showLegacyImportDialog = [&](QWidget *, const OrvantaSessionData &, int year) { shown << year; };
    auto app = makeApp(environment);
    const QString other = root + QStringLiteral("/other");
    std::optional<bool> added;
    // The second argument is true this time: the storage is added first and the import dialog
    // follows. The folder isn't made beforehand, and the storage is accepted all the same.
    app->sessionData().attach({QStringLiteral("Вторая"), other}, true, [&](bool a) { added = a; });
    ASSERT_TRUE(waitFor([&] { return added.has_value(); }));
    EXPECT_TRUE(*added);
    // The answer of attach and the dialog are waited for separately, so the test doesn't depend on
    // which comes first.
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    // One request, for the year that was set when the storage was added.
    EXPECT_EQ(shown, QList<int>{2025});
}
