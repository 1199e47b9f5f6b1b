/*
 * Brings a client program and its server to the same version through the gate, against an HTTP
 * server running inside the test process. The steps that would change an installation are replaced
 * by recorders: the server's package hook fills uploads, the gate's installer fills installed. A
 * test lays package files under updates/distributed on one side, shows a gate in a chosen mode and
 * waits for its state before checking texts, buttons, recorders and log. A pull waits for the
 * user's click, while a push starts by itself once events run. Both recorders are shared and
 * locked, since their callbacks can run outside the test's thread.
 */
#include "features/updates/presentation/program_version_align_gate.h"

#include "core/async/ui_async.h"
#include "features/updates/data/updates_wire.h"
#include "server/server_context.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/data/json_holder.h"
#include "shared/services/logging/app_logger.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"
#include "support/test_files.h"
#include "support/ui_wait.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// The versions and packages the server's upload route saw.
struct ServerUploads {
    // Guards the fields below while an upload can still be running; the hook holds it as it
    // records.
    std::mutex mutex;
    std::condition_variable released;
    // While true, the hook blocks before it records anything, so the upload stays unanswered.
    // Whoever clears it must also notify released, or the waiting hook sleeps on.
    bool hold = false;
    // Grows over the whole test, one entry for each upload that reached the hook. A test with
    // several uploads looks at the last entry.
    QStringList targets;
    QByteArray lastPackage;
};

// Joins one server, one client directory and the two recorders. Tests differ in the files they lay
// out, the account they log in with and the mode they hand to the gate.
class ProgramVersionAlignGateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        // Also installs the hooks, so no test runs with the server's real package installation or
        // process end.
        setServerVersion(QStringLiteral("1.5.0"));
        // After the server, which starts the log of its own root.
        AppLogger::instance().init(LogConfig{}, clientRoot.path());
    }
    // The worker pool and the logger outlive the fixture. Jobs are waited for first, since they
    // may still log, and the logger is then turned off before clientRoot is deleted along with the
    // members.
    void TearDown() override
    {
        orvanta::async::workerPool()->waitForDone();
        LogConfig off;
        off.enabled = false;
        AppLogger::instance().init(off, QString());
    }
    // Flushes first, because lines are written behind the callers and a direct read could miss the
    // latest ones.
    QString logText() const
    {
        AppLogger::instance().flush();
        return QString::fromUtf8(readText(clientRoot.path() + QStringLiteral("/orvanta.log")));
    }

    // Replaces the whole set of hooks, not just the version, so it can be called again in the
    // middle of a test. The uploads recorder stays the same one, and earlier entries remain in it.
    void setServerVersion(const QString &version)
    {
        ServerProcessHooks hooks;
        hooks.programVersion = version;
        // The hook keeps its own shared pointer to the recorder, so a late upload does not depend
        // on the fixture's member.
        hooks.installProgramPackage = [uploads = uploads](const QString &, const QString &, const QString &target,
                                                          const QByteArray &package) {
            std::unique_lock lock(uploads->mutex);
            // Passes straight through when hold is false. Otherwise the wait gives the mutex up,
            // which lets the test take it to change hold.
            uploads->released.wait(lock, [&] { return !uploads->hold; });
            uploads->targets << target;
            uploads->lastPackage = package;
        };
        // The server shares the test's process, so a restart after an accepted package must not
        // end it.
        hooks.endProcess = [](int) {};
        server.context().setProcessHooks(hooks);
    }
    // Only one upload is taken per server: it stays in maintenance afterwards.
    void clearRestart() { server.context().setProgramUpdateRestartPending(false); }

    // The version file is removed before the optional write, so passing no version really means no
    // file, even when an earlier case left one.
    void publishOnServer(const QByteArray &zip, const std::optional<QByteArray> &version)
    {
        writeText(server.appRoot() + QStringLiteral("/updates/distributed/program.zip"), zip);
        QFile::remove(server.appRoot() + QStringLiteral("/updates/distributed/program.version"));
        if (version)
            writeText(server.appRoot() + QStringLiteral("/updates/distributed/program.version"), *version);
    }
    // Unlike publishOnServer, this leaves an existing version file in place when no version is
    // given. Loops over several cases therefore delete the client's updates folder first.
    void keepLocally(const QByteArray &zip, const std::optional<QByteArray> &version)
    {
        writeText(clientRoot.path() + QStringLiteral("/updates/distributed/program.zip"), zip);
        if (version)
            writeText(clientRoot.path() + QStringLiteral("/updates/distributed/program.version"), *version);
    }

    // Makes a new client and logs it in on each call, so gates and cases do not share a session.
    // The client works in the same root directory as the gate.
    std::shared_ptr<OrvantaApiClient> client(const QString &login, const QString &password)
    {
        auto api = std::make_shared<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(server.port()),
                                                      clientRoot.path());
        api->loginValue(login, password);
        return api;
    }
    // SetUp adds no such account; the login relies on the one the test server starts with.
    std::shared_ptr<OrvantaApiClient> asManager()
    {
        return client(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }

    // The server version is fixed at 1.5.0 here, whatever setServerVersion was given. The mode is
    // taken as passed and not derived from the versions, so a push can be tested with a client
    // that is nominally older.
    ProgramAlignGateConfig config(ProgramAlignMode mode, const QString &clientVersion = QStringLiteral("1.4.0"),
                              std::optional<QString> packaged = std::nullopt) const
    {
        ProgramAlignGateConfig s;
        s.applicationRoot = clientRoot.path();
        s.serverVersion = QStringLiteral("1.5.0");
        s.clientVersion = clientVersion;
        s.mode = mode;
        s.serverPackagedVersion = std::move(packaged);
        return s;
    }

    // A gate whose installer records what it was given instead of restarting.
    std::unique_ptr<ProgramVersionAlignGate> gate(std::shared_ptr<OrvantaApiClient> api, ProgramAlignGateConfig s)
    {
        ProgramVersionAlignGate::Environment environment;
        // Holds a shared pointer of its own, so the record stays valid for as long as the gate can
        // call the installer.
        environment.install = [installed = installed](const QString &zip, const QString &current,
                                                      const QString &target) {
            std::lock_guard lock(installed->mutex);
            installed->calls << QStringList{zip, current, target};
            // The bytes are read during the call, which proves that the package was complete on
            // disk at the moment the installer received it.
            installed->zipBytes = readText(zip);
            // Throws only after recording, so a failed installation still counts as a call.
            if (installed->failWith)
                throw AppError::state(*installed->failWith);
        };
        auto g = std::make_unique<ProgramVersionAlignGate>(std::move(api), std::move(s), environment);
        // The gate has to be shown, because isVisible() of its buttons is false while their window
        // is hidden.
        g->resize(1280, 720);
        g->show();
        return g;
    }

    // Every distinct status text the gate shows from now on, in order.
    static std::shared_ptr<QStringList> statusesOf(ProgramVersionAlignGate &g)
    {
        // Only neighbouring repeats are dropped: a text that comes back after another one is
        // listed again. Empty texts are skipped. Connect it before the action under test, since
        // earlier changes are not recovered.
        auto seen = std::make_shared<QStringList>();
        // The gate is also the context object, so the connection ends with it and the raw pointer
        // in the lambda is not used after its death.
        QObject::connect(&g, &ProgramVersionAlignGate::stateChanged, &g, [seen, gate = &g] {
            if (!gate->status().isEmpty() && (seen->isEmpty() || seen->last() != gate->status()))
                seen->append(gate->status());
        });
        return seen;
    }

    // What the replaced installer was given: the zip path, the current version and the target
    // version, in that order for each call.
    struct Installed {
        std::mutex mutex;
        QList<QStringList> calls;
        QByteArray zipBytes;
        // When set, the installer throws this text as an AppError, and the gate is expected to
        // show it unchanged.
        std::optional<QString> failWith;
    };

    // Members are destroyed in reverse order, so the server is the last to go; its hook survives
    // the loss of uploads here through its own pointer.
    HttpTestServer server;
    QTemporaryDir clientRoot;
    std::shared_ptr<ServerUploads> uploads = std::make_shared<ServerUploads>();
    std::shared_ptr<Installed> installed = std::make_shared<Installed>();
};

} // namespace

// Runs decide against the live server for each pairing of versions, role and available packages. A
// newer server depends only on what the server publishes: with no package there, the result is
// missingServerPackage even for a manager who has a local one. With an older server the role
// counts first, so a plain user gets serverBehind although a local package exists.
TEST_F(ProgramVersionAlignGateTest, DecideComparesTheTwoPrograms)
{
    // The expected gates leave the application root empty, as the temporary path is not known
    // here; the loop fills it in.
    const struct {
        const char *name;
        QString serverVersion, clientVersion;
        bool published, manager, localPackage;
        ProgramAlignDecision expected;
    } cases[] = {
        {"build metadata aside the versions match", "1.4.0+12", "1.4.0+15", true, true, true,
         ProgramAlignDecision::none()},
        {"letter case aside", "1.5.0-RC1", "1.5.0-rc1", false, false, false, ProgramAlignDecision::none()},
        {"newer server publishing its package", "1.5.0", "1.4.0", true, false, false,
         ProgramAlignDecision::gate({{}, "1.5.0", "1.4.0", ProgramAlignMode::pullFromServer, "1.5.0+3"})},
        {"newer server without a package", "1.5.0", "1.4.0", false, true, true,
         ProgramAlignDecision::gate({{}, "1.5.0", "1.4.0", ProgramAlignMode::missingServerPackage, std::nullopt})},
        {"older server, plain user", "1.3.0", "1.4.0", true, false, true,
         ProgramAlignDecision::serverBehind("1.4.0", "1.3.0")},
        {"older server, manager without a package", "1.3.0", "1.4.0", false, true, false,
         ProgramAlignDecision::gate({{}, "1.3.0", "1.4.0", ProgramAlignMode::missingLocalPackage, std::nullopt})},
        {"older server, manager with a package", "1.3.0", "1.4.0", false, true, true,
         ProgramAlignDecision::gate({{}, "1.3.0", "1.4.0", ProgramAlignMode::pushToServer, std::nullopt})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setServerVersion(c.serverVersion);
        // Both updates folders are emptied, so a package from the previous case cannot turn a
        // missing package into a present one.
        QDir(server.appRoot() + QStringLiteral("/updates")).removeRecursively();
        QDir(clientRoot.path() + QStringLiteral("/updates")).removeRecursively();
        if (c.published)
            publishOnServer("zip", QByteArray("1.5.0+3\n"));
        if (c.localPackage)
            keepLocally("zip", std::nullopt);
        auto api = c.manager ? asManager() : client(QStringLiteral("plain"), QStringLiteral("pw"));
        ProgramAlignDecision expected = c.expected;
        // Only gate results carry a configuration; none and serverBehind are compared as they
        // stand.
        if (expected.alignGate()) {
            ProgramAlignGateConfig s = *expected.alignGate();
            s.applicationRoot = clientRoot.path();
            expected = ProgramAlignDecision::gate(s);
        }
        EXPECT_EQ(ProgramVersionAlignGate::decide(*api, clientRoot.path(), c.manager, c.clientVersion), expected);
    }
}

TEST_F(ProgramVersionAlignGateTest, DecideNeverFails)
{
    // No server at all, and a server that refuses the caller's token.
    const int port = server.port();
    // Never logs in, so it has no valid token to send.
    OrvantaApiClient anonymous(QStringLiteral("http://127.0.0.1:%1").arg(port), clientRoot.path());
    EXPECT_EQ(ProgramVersionAlignGate::decide(anonymous, clientRoot.path(), false, "1.4.0"),
              ProgramAlignDecision::none());
    // Nothing is expected to listen on port 1, so the connection itself fails.
    OrvantaApiClient nowhere(QStringLiteral("http://127.0.0.1:1"), clientRoot.path());
    EXPECT_EQ(ProgramVersionAlignGate::decide(nowhere, clientRoot.path(), true, "1.4.0"),
              ProgramAlignDecision::none());
    // One line for each of the two failures: the caller gets no gate, but the reason is kept in
    // the log.
    EXPECT_EQ(logText().count(QStringLiteral("Проверка версии сервера: ")), 2) << logText().toStdString();
}

TEST_F(ProgramVersionAlignGateTest, StatusWithoutAppVersionGivesNoGate)
{
    // The status as the wire reads it from an answer.
    const auto statusOf = [](const char *answer) {
        // Goes through the same reader as a real answer, so trimming and type checks are covered
        // as well.
        return updates_wire::programStatusFromJson(*JsonValue::parse(answer).holder());
    };
    ProgramUpdateStatus status = statusOf(R"({"packageAvailable":true})");
    EXPECT_EQ(status.appVersion, QString());
    // An empty server version leaves nothing to compare, so the result is none even with a package
    // available.
    EXPECT_EQ(decideProgramAlign(status, "1.4.0", clientRoot.path(), true, true), ProgramAlignDecision::none());
    // A missing version is tolerated, but one of the wrong JSON type is an error.
    EXPECT_THROW(statusOf(R"({"appVersion":150})"), AppError);
    status = statusOf(R"({"appVersion":" 1.5.0 ","packagedVersion":" 1.5.0+3 "})");
    EXPECT_EQ(status.appVersion, QStringLiteral("1.5.0"));
    EXPECT_EQ(status.packagedVersion, QStringLiteral("1.5.0+3"));
    EXPECT_FALSE(status.packageAvailable);
}

// Checks the whole pull path and where the installed version's name comes from: the header of the
// download first, then the packaged version from the status, then the server's own version. In the
// first case the header gives 1.5.0+3, which wins over 1.5.0-old and ends up in the status text,
// the file name and the installer's target.
TEST_F(ProgramVersionAlignGateTest, PullAsksFirstThenDownloadsAndInstallsTheServersPackage)
{
    // The length is explicit: 4 bytes of zip signature and 15 of text make 19.
    const QByteArray zip("PK\x03\x04 server program", 19);
    const struct {
        const char *name;
        std::optional<QByteArray> serverVersionFile;
        std::optional<QString> packagedVersion;
        QString expectedVersion;
    } cases[] = {
        {"version from the answer's header", QByteArray(" 1.5.0+3 \n"), QStringLiteral("1.5.0-old"), "1.5.0+3"},
        {"no header: the status's packaged version", std::nullopt, QStringLiteral("1.5.0-p"), "1.5.0-p"},
        {"neither: the server's version", std::nullopt, std::nullopt, "1.5.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        publishOnServer(zip, c.serverVersionFile);
        QDir(clientRoot.path() + QStringLiteral("/updates")).removeRecursively();
        // The recorder is shared by all cases; without clearing it the check for exactly one call
        // would fail from the second case on.
        installed->calls.clear();
        auto g = gate(client(QStringLiteral("plain"), QStringLiteral("pw")),
                      config(ProgramAlignMode::pullFromServer, "1.4.0", c.packagedVersion));
        ASSERT_TRUE(waitUntil([&] { return g->installButton()->isVisible(); }));
        EXPECT_EQ(g->titleText(), QStringLiteral("Обновление клиента с сервера"));
        EXPECT_EQ(g->versionsText(), QStringLiteral("Клиент: 1.4.0\nСервер: 1.5.0\nКаталог: ") + clientRoot.path());
        EXPECT_FALSE(g->isStarted()) << "nothing is installed without the user's word";
        EXPECT_FALSE(QDir(clientRoot.path() + QStringLiteral("/updates/download")).exists());

        // Connected before the click, as the download text is set early and would otherwise be
        // missed.
        auto statuses = statusesOf(*g);
        g->installButton()->click();
        EXPECT_TRUE(g->progressBar()->isVisible());
        // This relies on the click having made the gate busy before it returned; otherwise the
        // wait would end at once.
        ASSERT_TRUE(waitUntil([&] { return !g->isBusy(); }));
        EXPECT_EQ(g->error(), std::nullopt);
        EXPECT_EQ(g->status(), QStringLiteral("Установка %1 и перезапуск…").arg(c.expectedVersion));
        // The download text names the server's version, because the package's own version is known
        // only from the answer.
        EXPECT_EQ(*statuses, (QStringList{QStringLiteral("Скачивание пакета сервера 1.5.0…"),
                                          QStringLiteral("Установка %1 и перезапуск…").arg(c.expectedVersion)}));
        const QString zipPath =
            clientRoot.path() + QStringLiteral("/updates/download/program_server_%1.zip").arg(c.expectedVersion);
        ASSERT_EQ(installed->calls.size(), 1);
        EXPECT_EQ(installed->calls[0], (QStringList{zipPath, "1.4.0", c.expectedVersion}));
        EXPECT_EQ(installed->zipBytes, zip);
    }
}

TEST_F(ProgramVersionAlignGateTest, FailedPullShowsTheErrorAndRetries)
{
    // Nothing is published yet, so the first attempt fails on the server's answer.
    auto g = gate(client(QStringLiteral("plain"), QStringLiteral("pw")), config(ProgramAlignMode::pullFromServer));
    ASSERT_TRUE(waitUntil([&] { return g->installButton()->isVisible(); }));
    g->confirmInstall();
    ASSERT_TRUE(waitUntil([&] { return g->error().has_value(); }));
    EXPECT_EQ(*g->error(), QStringLiteral("Пакет программы на сервере ещё не опубликован"));
    EXPECT_TRUE(g->status().isEmpty());
    EXPECT_TRUE(g->retryButton()->isVisible());
    EXPECT_FALSE(g->progressBar()->isVisible());
    EXPECT_TRUE(logText().contains(QStringLiteral("align pull"))) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("ProgramSync")));

    // A version from the server that would name a file elsewhere is refused.
    publishOnServer("zip", QByteArray("../../evil"));
    g->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !g->isBusy(); }));
    ASSERT_TRUE(g->error().has_value());
    // The refusal comes before the installer is reached, so the count below starts from zero.
    EXPECT_TRUE(installed->calls.isEmpty());

    // An installer that fails (the script did not start) is shown the same way.
    publishOnServer("zip", QByteArray("1.5.0"));
    installed->failWith = QStringLiteral("Apply-скрипт не стартовал за 15 с");
    g->retryButton()->click();
    // Checked without waiting: the button must disappear as soon as the retry begins, so a second
    // one cannot be started on top of it.
    EXPECT_FALSE(g->retryButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !g->isBusy(); }));
    EXPECT_EQ(g->error(), QStringLiteral("Apply-скрипт не стартовал за 15 с"));
    EXPECT_EQ(installed->calls.size(), 1);

    installed->failWith.reset();
    g->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !g->isBusy(); }));
    EXPECT_EQ(g->error(), std::nullopt);
    // The failed call and the successful one; the refused version added none.
    EXPECT_EQ(installed->calls.size(), 2);
}

// The version sent comes from program.version when it has text after trimming, as in \"
// 1.4.0+7\\n\" giving 1.4.0+7. A blank or absent file falls back to the client's version, 1.4.0.
TEST_F(ProgramVersionAlignGateTest, PushSendsThisInstallationsPackageWithItsVersion)
{
    setServerVersion(QStringLiteral("1.3.0"));
    const struct {
        const char *name;
        std::optional<QByteArray> versionFile;
        QString expectedHeader;
    } cases[] = {
        {"program.version", QByteArray(" 1.4.0+7\n"), "1.4.0+7"},
        {"empty program.version", QByteArray("  "), "1.4.0"},
        {"no program.version", std::nullopt, "1.4.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(clientRoot.path() + QStringLiteral("/updates")).removeRecursively();
        keepLocally("PK client program", c.versionFile);
        clearRestart();
        auto g = gate(asManager(), config(ProgramAlignMode::pushToServer));
        // Connected before any events are handled, so the sending text is still caught although
        // the push needs no click.
        auto statuses = statusesOf(*g);
        EXPECT_EQ(g->titleText(), QStringLiteral("Обновление сервера с клиента"));
        // Both conditions are needed: a gate that has not begun yet is not busy either.
        ASSERT_TRUE(waitUntil([&] { return g->isStarted() && !g->isBusy(); }));
        ASSERT_FALSE(statuses->isEmpty());
        EXPECT_EQ(statuses->first(), QStringLiteral("Отправка пакета 1.4.0 на сервер…"));
        EXPECT_EQ(g->error(), std::nullopt);
        EXPECT_EQ(g->status(), QStringLiteral("Сервер принял пакет %1 и перезапускается.\nПодождите и войдите снова — "
                                              "версии должны совпасть.")
                                   .arg(c.expectedHeader));
        // Unlike after a failure, the bar stays, since the server is still restarting once it has
        // accepted the package.
        EXPECT_TRUE(g->progressBar()->isVisible());
        std::lock_guard lock(uploads->mutex);
        ASSERT_FALSE(uploads->targets.isEmpty());
        // Earlier cases left their entries, so only the last one belongs to this case.
        EXPECT_EQ(uploads->targets.last(), c.expectedHeader);
        EXPECT_EQ(uploads->lastPackage, QByteArray("PK client program"));
    }
}

TEST_F(ProgramVersionAlignGateTest, PushOfAVersionThatWouldBreakTheHeaderIsRefusedHere)
{
    // The line break sits inside the text, where trimming cannot remove it, and would split the
    // request header in two. The empty targets list shows that nothing was installed on the
    // server.
    keepLocally("PK client program", QByteArray("1.4.0\r\nX-Injected: 1"));
    auto g = gate(asManager(), config(ProgramAlignMode::pushToServer));
    ASSERT_TRUE(waitUntil([&] { return g->error().has_value(); }));
    EXPECT_TRUE(g->error()->contains(QStringLiteral("недопустимая версия пакета"))) << g->error()->toStdString();
    EXPECT_TRUE(uploads->targets.isEmpty());
}

TEST_F(ProgramVersionAlignGateTest, PushRefusedByTheServerShowsItsText)
{
    // Even a supervisor may not update the server's program, so the request fails on the role
    // before the package hook is called.
    server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    keepLocally("PK client program", std::nullopt);
    auto g = gate(client(QStringLiteral("boss"), QStringLiteral("pw")), config(ProgramAlignMode::pushToServer));
    ASSERT_TRUE(waitUntil([&] { return g->error().has_value(); }));
    EXPECT_EQ(*g->error(), QStringLiteral("Обновление программы на сервере доступно только manager"));
    EXPECT_TRUE(g->retryButton()->isVisible());
    EXPECT_TRUE(logText().contains(QStringLiteral("align push"))) << logText().toStdString();
    EXPECT_TRUE(uploads->targets.isEmpty());
}

// The server answers a failed install with its full text; the gate shows
// the message the installer gave, as the server's log has it.
TEST_F(ProgramVersionAlignGateTest, PushWhoseInstallFailsOnTheServerShowsTheInstallersMessage)
{
    // Setting hooks replaces the fixture's set as a whole, so the version and the harmless process
    // end have to be given again.
    ServerProcessHooks hooks;
    hooks.programVersion = QStringLiteral("1.5.0");
    hooks.installProgramPackage = [](const QString &, const QString &, const QString &, const QByteArray &) {
        throw AppError::state(QStringLiteral("Каталог программы не найден: /opt"));
    };
    hooks.endProcess = [](int) {};
    server.context().setProcessHooks(hooks);
    keepLocally("PK client program", std::nullopt);
    auto g = gate(asManager(), config(ProgramAlignMode::pushToServer));
    ASSERT_TRUE(waitUntil([&] { return g->error().has_value(); }));
    EXPECT_EQ(*g->error(), QStringLiteral("Каталог программы не найден: /opt"));
}

// The upload is parked inside the server's hook, the gate is destroyed, and only then is the
// upload let go. Its result must find no gate to report to.
TEST_F(ProgramVersionAlignGateTest, ClosingTheGateDuringAPushChangesNothingAfterwards)
{
    keepLocally("PK client program", std::nullopt);
    {
        std::lock_guard lock(uploads->mutex);
        // Set before the gate exists, so the upload cannot finish before the gate is destroyed.
        uploads->hold = true;
    }
    auto g = gate(asManager(), config(ProgramAlignMode::pushToServer));
    QPointer<ProgramVersionAlignGate> watched(g.get());
    ASSERT_TRUE(waitUntil([&] { return g->isBusy(); }));
    int changes = 0;
    QObject::connect(g.get(), &ProgramVersionAlignGate::stateChanged, [&] { ++changes; });
    g.reset();
    {
        std::lock_guard lock(uploads->mutex);
        uploads->hold = false;
    }
    // The lock is already released here, so the woken hook can take the mutex at once.
    uploads->released.notify_all();
    // First the job has to end, then the queued events are delivered; a stray callback to the dead
    // gate would show up in one of these steps.
    orvanta::async::workerPool()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(changes, 0);
    std::lock_guard lock(uploads->mutex);
    EXPECT_EQ(uploads->targets, QStringList{"1.4.0"}) << "the upload itself went through";
}

// These modes have nothing to transfer, so the explanation appears as the gate's error and a retry
// only repeats it.
TEST_F(ProgramVersionAlignGateTest, ModesThatNeedTheUserExplainAndRepeatOnRetry)
{
    // The text follows from the mode alone. That is why the second one calls client 1.4.0 newer
    // than server 1.5.0: config() supplies those numbers and nobody compares them.
    const struct {
        ProgramAlignMode mode;
        QString title, text;
    } cases[] = {
        {ProgramAlignMode::missingServerPackage, "Версии клиента и сервера различаются",
         "На сервере (1.5.0) нет опубликованного пакета. Войдите как manager с нужной версией и выполните «Обновить "
         "программу»."},
        {ProgramAlignMode::missingLocalPackage, "Версии клиента и сервера различаются",
         "Клиент (1.4.0) новее сервера (1.5.0), но нет файла updates/distributed/program.zip. Установите обновление "
         "через «Скачать и обновить» или installer."},
    };
    for (const auto &c : cases) {
        auto g = gate(asManager(), config(c.mode));
        EXPECT_EQ(g->titleText(), c.title);
        ASSERT_TRUE(waitUntil([&] { return g->error().has_value(); }));
        EXPECT_EQ(*g->error(), c.text);
        EXPECT_TRUE(g->status().isEmpty());
        EXPECT_FALSE(g->progressBar()->isVisible());
        EXPECT_FALSE(g->installButton()->isVisible());
        EXPECT_EQ(g->retryButton()->text(), QStringLiteral("Повторить"));
        g->retryButton()->click();
        // No wait is needed, because the retry sets the text again before click() returns.
        EXPECT_EQ(g->error(), c.text);
        EXPECT_TRUE(g->isStarted());
    }
    // Pulling is a mode that can proceed, so it has no explanation of its own and gets the general
    // sentence.
    ProgramAlignGateConfig other = config(ProgramAlignMode::pullFromServer);
    EXPECT_EQ(ProgramVersionAlignGate::staticError(other), QStringLiteral("Нельзя выровнять версии автоматически."));
}
