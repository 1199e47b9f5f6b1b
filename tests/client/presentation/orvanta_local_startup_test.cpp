/*
 * Drives the start of the desktop program on a temporary folder, from reading the settings to an
 * open year, an exit or an error view. A fixture writes the settings and a scripted world answers
 * the dialogs and records the exit, so no real window has to be clicked except in the last test.
 * Start-up work runs on a shared worker pool and its results come back through the event loop of
 * this thread. The tests therefore choose when to wait for the pool and when to process events,
 * and that order decides which moment of the start they observe.
 */
#include "client/presentation/orvanta_desktop_bootstrap.h"
#include "support/ui_wait.h"
#include "client/presentation/orvanta_desktop_root.h"
#include "client/presentation/home_screen.h"
#include "client/presentation/orvanta_local_startup.h"
#include "client/presentation/startup_message_view.h"
#include "client/presentation/startup_progress_view.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/logging/app_logger.h"

#include "core/async/ui_async.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

namespace {

// Gives an empty string when the file cannot be opened, so a missing log fails the text checks
// that follow and does not stop the test by itself.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Records what the start-up asked and answers from scripted replies.
struct FakeWorld {
    // Kept in the order of asking, as "first", "notice:" plus the message, or "repair:" plus the
    // active storage path. Comparing the whole list also proves that nothing else was asked.
    QStringList calls;
    // Unset until the start-up asks to exit. The fake merely records the code, so the process goes
    // on and the test can look at the state left behind.
    std::optional<int> exitCode;
    // Left unset, it stands for a cancelled dialog.
    std::optional<DatabaseStorageDialogResult> firstStorageReply;
    // Used up from the front, one reply for each repair question. An entry without a value
    // cancels, and so does running out of entries.
    QList<std::optional<UnavailableStorageRepairResult>> repairReplies;
    QString firstStorageInitialPath;
    bool defaultRootExistedWhenAsked = false;

    // The callbacks hold a pointer to this object, so it must outlive the start-up that receives
    // them. In the fixture it does: the start-ups are locals of the test bodies, and the world is
    // a member.
    LocalStartupEnvironment environment()
    {
        LocalStartupEnvironment e;
        e.exitProcess = [this](int code) { exitCode = code; };
        e.showNotice = [this](QWidget *, const QString &message) { calls.append(QStringLiteral("notice:") + message); };
        e.askFirstStorage = [this](QWidget *, const QString &, const QString &initial) {
            calls.append(QStringLiteral("first"));
            firstStorageInitialPath = initial;
            // Looked up at the moment of the question, because a check after the start could not
            // tell whether the folder was made before or after the dialog.
            defaultRootExistedWhenAsked = QDir(initial).exists();
            return firstStorageReply;
        };
        e.askRepair = [this](QWidget *, const QString &, const AppRuntimeConfig &settings) {
            calls.append(QStringLiteral("repair:") + settings.activeDatabasePath.value_or(QString()));
            // An empty list answers as cancel, which keeps a test from looping when the start-up
            // asks more often than was scripted.
            return repairReplies.isEmpty() ? std::nullopt : repairReplies.takeFirst();
        };
        return e;
    }
};

// Gives each test its own root folder, log and scripted world. The folder and what was written
// there go away with the fixture.
class LocalStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        _root = _dir.path();
        // The logger is shared by the whole process, so it is pointed at this test's folder before
        // anything starts; log() reads the file from there.
        AppLogger::instance().init(LogConfig{}, _root);
    }

    QString log() const { return readText(_root + QStringLiteral("/orvanta.log")); }

    // Saves the settings to disk and also returns them, since some tests hand them to the start-up
    // and others let the bootstrap read the file. The year is fixed at 2026, so a storage at /db
    // keeps its year files in /db/2026.
    AppRuntimeConfig withStorages(const QList<DatabaseStorageEntry> &storages, const QString &active)
    {
        AppRuntimeConfig settings = AppRuntimeConfig::defaults();
        settings.year = 2026;
        settings.databases = storages;
        settings.activeDatabasePath = active;
        saveAppRuntimeConfig(_root, settings);
        return settings;
    }

    QTemporaryDir _dir;
    QString _root;
    FakeWorld _world;
};

// How many of this process's file handles are open on the file.
int openHandlesOf(const QString &absolutePath)
{
    // On Linux this folder holds one link per open descriptor, so two connections to the same
    // main.db count as 2. The link target is compared as plain text, which is why callers pass an
    // absolute path.
    int count = 0;
    // Descriptors of sockets and pipes are links to no real file; the System filter lets such
    // entries be listed, and the comparison then drops them.
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == absolutePath)
            ++count;
    return count;
}

} // namespace

TEST_F(LocalStartupTest, NoStorageAsksForFirstAndCancelExitsWithZero)
{
    AppRuntimeConfig settings = loadOrCreateAppRuntimeConfig(_root);
    OrvantaLocalStartup startup(_root, settings, std::nullopt, _world.environment());
    // The waiting view is there straight after construction, before the event loop has run. The
    // question about a storage comes later, hence the wait below.
    auto *progress = startup.findChild<StartupProgressView *>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->message(), QStringLiteral("Подождите, открывается база данных…"));

    ASSERT_TRUE(waitUntil([&] { return _world.exitCode.has_value(); }));
    EXPECT_EQ(*_world.exitCode, 0);
    EXPECT_EQ(_world.calls, QStringList{QStringLiteral("first")});
    EXPECT_EQ(_world.firstStorageInitialPath, _root + QStringLiteral("/database"));
    EXPECT_TRUE(_world.defaultRootExistedWhenAsked);
    EXPECT_EQ(startup.phase(), OrvantaLocalStartup::Phase::Exited);
    // Read again from disk: cancelling must not leave a half-made storage in the settings that the
    // next start would try to open.
    EXPECT_TRUE(loadOrCreateAppRuntimeConfig(_root).databases.isEmpty()) << "nothing is saved";
}

TEST_F(LocalStartupTest, FirstStorageIsSavedAndItsYearOpened)
{
    AppRuntimeConfig settings = loadOrCreateAppRuntimeConfig(_root);
    settings.year = 2026;
    // The path is given relative on purpose. It is resolved against the root, so "database" under
    // /tmp/r is saved as /tmp/r/database. The true flag comes back as importLegacyYearOnStart().
    _world.firstStorageReply =
        DatabaseStorageDialogResult{{QStringLiteral("Основная база"), QStringLiteral("database")}, true};
    OrvantaLocalStartup startup(_root, settings, QStringLiteral("  "), _world.environment());

    // Waiting for the end of Opening, and not for Open itself, lets a failed start show its phase
    // at once in the next check instead of running into the timeout.
    ASSERT_TRUE(waitUntil([&] { return startup.phase() != OrvantaLocalStartup::Phase::Opening; }));
    ASSERT_EQ(startup.phase(), OrvantaLocalStartup::Phase::Open);
    EXPECT_EQ(_world.calls, QStringList{QStringLiteral("first")}) << "a blank notice is not shown";
    EXPECT_TRUE(startup.importLegacyYearOnStart());
    ASSERT_TRUE(startup.databases().has_value());
    // Both files of the year must exist, as the year is opened as a pair of databases.
    EXPECT_TRUE(QFile::exists(_root + QStringLiteral("/database/2026/main.db")));
    EXPECT_TRUE(QFile::exists(_root + QStringLiteral("/database/2026/data0.db")));

    const AppRuntimeConfig saved = loadOrCreateAppRuntimeConfig(_root);
    ASSERT_EQ(saved.databases.size(), 1);
    EXPECT_EQ(saved.databases[0].title, QStringLiteral("Основная база"));
    EXPECT_EQ(saved.databases[0].path, _root + QStringLiteral("/database"));
    EXPECT_EQ(saved.activeDatabasePath, _root + QStringLiteral("/database"));

    // The root view takes over the pair and shows the home screen.
    ASSERT_NE(startup.app(), nullptr);
    EXPECT_EQ(startup.app()->settings().year, 2026);
    // The identity joins storage path, year and "annual" with bars, so a change of storage or year
    // gives another identity.
    EXPECT_EQ(startup.app()->routerIdentity(), _root + QStringLiteral("/database|2026|annual"));
    ASSERT_TRUE(waitUntil([&] { return startup.findChild<HomeScreen *>() != nullptr; }));
}

TEST_F(LocalStartupTest, MissingStorageIsRepairedWithAnotherOne)
{
    // Named in the settings but not created, which is what makes the storage unavailable. The
    // other folder is created, so the repair has somewhere to go.
    const QString missing = _root + QStringLiteral("/gone");
    const QString other = _root + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    AppRuntimeConfig settings = withStorages(
        {{QStringLiteral("Пропавшая"), missing}, {QStringLiteral("Вторая"), other}}, missing);
    // The reply keeps both storages and changes just the active one, so the repair here is a
    // switch and not an edit of the list.
    _world.repairReplies.append(UnavailableStorageRepairResult{settings.databases, other});

    OrvantaLocalStartup startup(_root, settings, QStringLiteral("Обновление до 2.0 не применилось"),
                                _world.environment());
    ASSERT_TRUE(waitUntil([&] { return startup.phase() != OrvantaLocalStartup::Phase::Opening; }));
    ASSERT_EQ(startup.phase(), OrvantaLocalStartup::Phase::Open);
    // The notice comes once, before any storage dialog.
    EXPECT_EQ(_world.calls, (QStringList{QStringLiteral("notice:Обновление до 2.0 не применилось"),
                                         QStringLiteral("repair:") + missing}));
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("Хранилище недоступно при старте: «Пропавшая» → ") + missing))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Хранилище восстановлено: active=") + other)) << text.toStdString();
    // The choice must be on disk as well as in the running start-up; otherwise the next start
    // would ask for the same repair again.
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(_root).activeDatabasePath, other);
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/2026/main.db")));
    EXPECT_EQ(startup.settings().activeDatabasePath, other);
}

TEST_F(LocalStartupTest, CancelledRepairExitsWithZeroAndAsksAgainUntilOpen)
{
    const QString missing = _root + QStringLiteral("/gone");
    AppRuntimeConfig settings = withStorages({{QStringLiteral("Пропавшая"), missing}}, missing);

    // A repair that points to a folder that is missing too is asked again.
    const QString stillMissing = _root + QStringLiteral("/also-gone");
    _world.repairReplies.append(
        UnavailableStorageRepairResult{{{QStringLiteral("Пропавшая"), stillMissing}}, stillMissing});
    // The second question gets a cancel. The trace is: /gone is missing, the reply names
    // /also-gone, that is missing too, the next question is cancelled, exit with 0.
    _world.repairReplies.append(std::nullopt);
    OrvantaLocalStartup startup(_root, settings, std::nullopt, _world.environment());
    ASSERT_TRUE(waitUntil([&] { return _world.exitCode.has_value(); }));
    EXPECT_EQ(*_world.exitCode, 0);
    // The second entry carries the path from the first reply, which shows that the start-up checks
    // the repaired settings and not the ones it began with.
    EXPECT_EQ(_world.calls,
              (QStringList{QStringLiteral("repair:") + missing, QStringLiteral("repair:") + stillMissing}));
}

TEST_F(LocalStartupTest, YearThatCannotOpenShowsErrorWithExit)
{
    const QString storage = _root + QStringLiteral("/db");
    // The storage folder itself exists, so the start-up has no reason to ask for a repair and goes
    // on to open the year.
    ASSERT_TRUE(QDir().mkpath(storage + QStringLiteral("/2026")));
    {
        QFile f(storage + QStringLiteral("/2026/main.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A page of the letter x is no database, so the opening fails on the content of a file
        // that is present.
        f.write(QByteArray(4096, 'x'));
    }
    AppRuntimeConfig settings = withStorages({{QStringLiteral("База"), storage}}, storage);
    OrvantaLocalStartup startup(_root, settings, std::nullopt, _world.environment());
    ASSERT_TRUE(waitUntil([&] { return startup.phase() != OrvantaLocalStartup::Phase::Opening; }));
    ASSERT_EQ(startup.phase(), OrvantaLocalStartup::Phase::Failed);
    EXPECT_TRUE(_world.calls.isEmpty());
    // The view is looked up by object name, since the progress text and the error are separate
    // views under the same parent.
    auto *failure = startup.findChild<StartupMessageView *>(QStringLiteral("startupFailureView"));
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->text().startsWith(QStringLiteral("Не удалось открыть базу данных.\n")));
    auto *exitButton = failure->findChild<QWidget *>(QStringLiteral("startupButton"));
    ASSERT_NE(exitButton, nullptr);
    // Called by name because the button is held as a plain QWidget. Within one thread the call
    // runs at once, so the exit code can be read on the next line without waiting.
    QMetaObject::invokeMethod(exitButton, "click");
    ASSERT_TRUE(_world.exitCode.has_value());
    // A failed start leaves with 1, whereas a cancelled dialog leaves with 0.
    EXPECT_EQ(*_world.exitCode, 1);
}

TEST_F(LocalStartupTest, ViewRemovedWhileOpeningShowsNothingAndKeepsGoing)
{
    const QString storage = _root + QStringLiteral("/db");
    ASSERT_TRUE(QDir().mkpath(storage));
    AppRuntimeConfig settings = withStorages({{QStringLiteral("База"), storage}}, storage);
    {
        OrvantaLocalStartup startup(_root, settings, std::nullopt, _world.environment());
        // Let the opening start, then drop the view before it ends.
        QCoreApplication::processEvents();
    }
    // The opening ends, its orphaned pair goes to a close on the background
    // pool, which then finishes.
    orvanta::async::workerPool()->waitForDone();
    // Delivers what the worker has posted to this thread. That may queue the closing of the pair,
    // so the pool has to be waited for a second time.
    QCoreApplication::processEvents();
    orvanta::async::workerPool()->waitForDone();
    EXPECT_TRUE(QFile::exists(storage + QStringLiteral("/2026/main.db")));
    // A second start on the same storage shows that the abandoned one left the files in a state
    // that can be opened.
    OrvantaLocalStartup again(_root, settings, std::nullopt, _world.environment());
    ASSERT_TRUE(waitUntil([&] { return again.phase() != OrvantaLocalStartup::Phase::Opening; }));
    EXPECT_EQ(again.phase(), OrvantaLocalStartup::Phase::Open);
    EXPECT_TRUE(_world.calls.isEmpty());
    // Prints the text of the error view, because the phase alone would not tell why the second
    // start failed.
    if (auto *failure = again.findChild<StartupMessageView *>(QStringLiteral("startupFailureView")))
        ADD_FAILURE() << failure->text().toStdString();
}

// The configured year begins to open as the start-up view is made; a view
// dropped before it takes that opening, or while it waits for it, leaves
// none of the year's files open.
TEST_F(LocalStartupTest, AViewDroppedBeforeOrWhileTakingTheFirstOpeningLeavesNoYearFileOpen)
{
    const QString storage = _root + QStringLiteral("/db");
    ASSERT_TRUE(QDir().mkpath(storage));
    const AppRuntimeConfig settings = withStorages({{QStringLiteral("База"), storage}}, storage);
    // The file need not exist yet: the absolute path is worked out from the text, and it must
    // match the link targets that openHandlesOf() compares.
    const QString mainFile = QFileInfo(storage + QStringLiteral("/2026/main.db")).absoluteFilePath();
    const auto openCount = [&mainFile] { return openHandlesOf(mainFile); };
    // The two passes drop the view at different moments: false never lets the start run and leaves
    // a finished opening untaken, true lets it begin waiting for the opening first.
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "dropped after its start" : "dropped before its start");
        {
            OrvantaLocalStartup startup(_root, settings, std::nullopt, _world.environment());
            if (started)
                QCoreApplication::processEvents();
            else
                // The opening ends before the view goes, still untaken.
                orvanta::async::workerPool()->waitForDone();
        }
        // Finished work can post an event and an event can queue more work, such as a close, so
        // waiting and processing alternate. Three rounds leave room for such a chain before the
        // handles are counted.
        for (int round = 0; round < 3; ++round) {
            orvanta::async::workerPool()->waitForDone();
            QCoreApplication::processEvents();
        }
        // Without this, a count of 0 could just mean that the year had not been opened at all.
        ASSERT_TRUE(QFile::exists(mainFile));
        EXPECT_EQ(openCount(), 0);
    }
    // The same start kept to the end opens the year.
    OrvantaLocalStartup kept(_root, settings, std::nullopt, _world.environment());
    ASSERT_TRUE(waitUntil([&] { return kept.phase() != OrvantaLocalStartup::Phase::Opening; }));
    EXPECT_EQ(kept.phase(), OrvantaLocalStartup::Phase::Open);
    // Also proves the counter itself: it sees the handles of an open year, so the zeros above mean
    // closed files.
    EXPECT_GT(openCount(), 0);
}

// An opening already over when the start view comes (it began with the
// preparation) is taken in the very turn the start begins, not a turn of the
// event loop later: in that turn the window would paint the waiting view,
// a frame for nothing between the preparation's and the year's. One still
// running is waited for as before.
TEST_F(LocalStartupTest, AnOpeningAlreadyOverIsTakenInTheTurnTheStartBegins)
{
    const QString storage = _root + QStringLiteral("/db");
    ASSERT_TRUE(QDir().mkpath(storage));
    const AppRuntimeConfig settings = withStorages({{QStringLiteral("База"), storage}}, storage);
    for (const bool over : {true, false}) {
        SCOPED_TRACE(over ? "over" : "running");
        // Started here by hand, so the test controls whether the opening is over before the view
        // receives it.
        QFuture<LocalYearOpening> opening = OrvantaLocalStartup::beginOpening(_root, settings);
        if (over)
            opening.waitForFinished();
        OrvantaLocalStartup startup(_root, settings, std::nullopt, _world.environment(), nullptr, opening);
        // Only the start itself runs: nothing else of the event loop.
        QCoreApplication::sendPostedEvents(&startup, QEvent::MetaCall);
        // Checked just for the finished opening. In the other pass the worker may or may not be
        // done by now, so the phase at this point depends on timing.
        if (over) {
            EXPECT_EQ(startup.phase(), OrvantaLocalStartup::Phase::Open);
        }
        ASSERT_TRUE(waitUntil([&] { return startup.phase() != OrvantaLocalStartup::Phase::Opening; }));
        EXPECT_EQ(startup.phase(), OrvantaLocalStartup::Phase::Open);
        EXPECT_TRUE(_world.calls.isEmpty());
    }
    // Lets closes still in progress finish before the fixture removes the folder under them.
    orvanta::async::workerPool()->waitForDone();
    QCoreApplication::processEvents();
}

TEST_F(LocalStartupTest, BootstrapPreparesAndHandsOverToLocalStartup)
{
    // Both the root and the dialogs are passed in through the options, so the bootstrap works on
    // the temporary folder and its local start-up answers from the script.
    OrvantaDesktopBootstrap::Options options;
    options.applicationRoot = _root;
    options.localEnvironment = _world.environment();
    OrvantaDesktopBootstrap bootstrap(options);
    auto *progress = bootstrap.findChild<StartupProgressView *>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->message(), QStringLiteral("Подождите, выполняется подготовка…"));

    // One wait covers the whole chain: preparation on the worker, the hand-over to the desktop
    // root, the local start-up and its cancelled first dialog.
    ASSERT_TRUE(waitUntil([&] { return _world.exitCode.has_value(); }));
    ASSERT_NE(bootstrap.desktopRoot(), nullptr);
    EXPECT_FALSE(bootstrap.desktopRoot()->isRemoteMode());
    EXPECT_NE(bootstrap.desktopRoot()->localStartup(), nullptr);
    EXPECT_EQ(_world.calls, QStringList{QStringLiteral("first")});
    // The fixture wrote no settings here, so the file comes from the preparation, which creates
    // the defaults.
    EXPECT_TRUE(QFile::exists(appRuntimeConfigFilePath(_root)));
    EXPECT_TRUE(log().contains(QStringLiteral("Приложение запущено (local), версия=")));
}

// The year the settings name opens on the worker right after the settings
// are read, before the UI thread takes them; a bootstrap dropped before it
// takes them leaves none of the year's files open, and a client of a server
// opens no local year.
TEST_F(LocalStartupTest, BootstrapOpensTheConfiguredYearBeforeTheUiTakesTheSettings)
{
    const QString storage = _root + QStringLiteral("/db");
    ASSERT_TRUE(QDir().mkpath(storage));
    AppRuntimeConfig settings = withStorages({{QStringLiteral("База"), storage}}, storage);
    const QString mainFile = QFileInfo(storage + QStringLiteral("/2026/main.db")).absoluteFilePath();
    const auto openCount = [&mainFile] { return openHandlesOf(mainFile); };
    // Used for two bootstraps in turn, one dropped early and one kept, so both start from the same
    // root and settings.
    OrvantaDesktopBootstrap::Options options;
    options.applicationRoot = _root;
    options.localEnvironment = _world.environment();
    {
        OrvantaDesktopBootstrap dropped(options);
        // Both the preparation and the opening it starts end; no event of
        // this thread has run, so nothing has taken them.
        orvanta::async::workerPool()->waitForDone();
        // No desktop root means the UI side has not taken the settings, while the open handle
        // below shows that the worker has already acted on them.
        EXPECT_EQ(dropped.desktopRoot(), nullptr);
        EXPECT_GT(openCount(), 0) << "the year opened before the UI took the settings";
    }
    for (int round = 0; round < 3; ++round) {
        orvanta::async::workerPool()->waitForDone();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(openCount(), 0) << "the dropped bootstrap's year is closed";

    OrvantaDesktopBootstrap kept(options);
    // The root and its local start-up appear one after the other, so both pointers are tested
    // before the phase is read.
    ASSERT_TRUE(waitUntil([&] {
        return kept.desktopRoot() && kept.desktopRoot()->localStartup()
               && kept.desktopRoot()->localStartup()->phase() != OrvantaLocalStartup::Phase::Opening;
    }));
    EXPECT_EQ(kept.desktopRoot()->localStartup()->phase(), OrvantaLocalStartup::Phase::Open);
    EXPECT_TRUE(_world.calls.isEmpty());
    EXPECT_GT(openCount(), 0);
}

TEST_F(LocalStartupTest, BootstrapOfAServersClientOpensNoLocalYear)
{
    const QString storage = _root + QStringLiteral("/db");
    ASSERT_TRUE(QDir().mkpath(storage));
    AppRuntimeConfig settings = withStorages({{QStringLiteral("База"), storage}}, storage);
    // A server url in the settings selects the remote mode, even though a usable local storage is
    // configured next to it. That storage is what makes the check meaningful.
    settings.serverClient.url = QStringLiteral("http://127.0.0.1:9");
    saveAppRuntimeConfig(_root, settings);
    OrvantaDesktopBootstrap::Options options;
    options.applicationRoot = _root;
    options.localEnvironment = _world.environment();
    OrvantaDesktopBootstrap bootstrap(options);
    // The pool is waited for before the UI takes the settings and once more after it, because a
    // local opening could be started at either point.
    orvanta::async::workerPool()->waitForDone();
    EXPECT_FALSE(QFile::exists(storage + QStringLiteral("/2026/main.db")));
    ASSERT_TRUE(waitUntil([&] { return bootstrap.desktopRoot() != nullptr; }));
    EXPECT_TRUE(bootstrap.desktopRoot()->isRemoteMode());
    orvanta::async::workerPool()->waitForDone();
    EXPECT_FALSE(QFile::exists(storage + QStringLiteral("/2026/main.db")));
}

TEST_F(LocalStartupTest, BootstrapShowsPreparationFailure)
{
    QFile file(appRuntimeConfigFilePath(_root));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid JSON whose root is a string, so parsing succeeds and the check for an object is what
    // fails.
    file.write("\"text\"");
    // Closing writes the buffered text to disk before the bootstrap reads the file.
    file.close();

    OrvantaDesktopBootstrap::Options options;
    options.applicationRoot = _root;
    options.localEnvironment = _world.environment();
    OrvantaDesktopBootstrap bootstrap(options);
    ASSERT_TRUE(waitUntil([&] { return bootstrap.failureText().has_value(); }));
    auto *failure = bootstrap.findChild<StartupMessageView *>(QStringLiteral("preparationFailureView"));
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->text().startsWith(QStringLiteral("Не удалось запустить программу.\n")));
    EXPECT_TRUE(failure->text().contains(QStringLiteral("Invalid orvanta.config.json: root must be object")))
        << failure->text().toStdString();
    EXPECT_EQ(bootstrap.desktopRoot(), nullptr);
    EXPECT_TRUE(_world.calls.isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("Ошибка подготовки при старте")));
}

TEST_F(LocalStartupTest, RealDialogsFirstStorageThenMissingStorageRepair)
{
    std::optional<int> exitCode;
    // Just the exit is replaced. The dialogs are left unset, so the start-up shows its own ones,
    // as the window titles checked below confirm.
    LocalStartupEnvironment environment;
    environment.exitProcess = [&](int code) { exitCode = code; };

    // The real first-storage dialog: accepted as proposed.
    QString firstTitle;
    // A modal dialog holds up the start-up while it is open. The timer still fires in that time,
    // finds the dialog and presses its button.
    QTimer opener;
    opener.setInterval(10);
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            firstTitle = modal->windowTitle();
            modal->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        }
    });
    opener.start();
    {
        OrvantaLocalStartup startup(_root, loadOrCreateAppRuntimeConfig(_root), std::nullopt, environment);
        ASSERT_TRUE(waitUntil([&] { return startup.phase() != OrvantaLocalStartup::Phase::Opening; }));
        EXPECT_EQ(startup.phase(), OrvantaLocalStartup::Phase::Open);
    }
    opener.stop();
    EXPECT_EQ(firstTitle, QStringLiteral("Создание нового хранилища баз данных"));
    // The first start-up is gone, but its closing work may still run; the folder should not be
    // removed while files in it are in use.
    orvanta::async::workerPool()->waitForDone();

    // The storage folder disappears: the real repair dialog, left with "Выход".
    ASSERT_TRUE(QDir(_root + QStringLiteral("/database")).removeRecursively());
    QString repairTitle;
    // The old handler has to go first, or it would look for an "okButton" in the repair dialog,
    // which is meant to be left by its exit button.
    QObject::disconnect(&opener, nullptr, nullptr, nullptr);
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            repairTitle = modal->windowTitle();
            modal->findChild<QPushButton *>(QStringLiteral("exitButton"))->click();
        }
    });
    opener.start();
    // The settings are read again, so they name the storage that the first start saved and whose
    // folder has just been removed.
    OrvantaLocalStartup startup(_root, loadOrCreateAppRuntimeConfig(_root), std::nullopt, environment);
    ASSERT_TRUE(waitUntil([&] { return exitCode.has_value(); }));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(repairTitle, QStringLiteral("Хранилище недоступно"));
}
