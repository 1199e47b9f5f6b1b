/*
 * Sends HTTP requests to a test server and checks the app-update routes: status and download of
 * the program package, its upload and install, content migrations, year files and the year pack's
 * versions. The fixture gives the server an empty year 2025, signs in a plain user, a supervisor
 * and the service manager, and puts recorders in place of the hooks that install a package and end
 * the process. A test sends its requests through call or apply, then compares the answer with what
 * the database, the disk or the recorders hold. Tests of limits or of the real installer pass
 * hooks of their own.
 */
#include "core/database/local_database.h"
#include "core/database/sqlite_local_database.h"
#include "core/utils/app_error.h"
#include "features/updates/data/program_package_applier.h"
#include "features/updates/data/program_update_service.h"
#include "features/updates/server/content_scripts_process.h"
#include "program_apply_fixture.h"
#include "server/server_context.h"
#include "shared/services/export/zip_bytes.h"
#include "support/fake_update_server.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "support/process_probe.h"
#include "support/signal_wait.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// What the stand-in installer of the server saw.
struct InstallRecord {
    // Guards the fields below between the hook, which holds it for its whole run, and a test that
    // reads what was recorded.
    std::mutex mutex;
    int calls = 0;
    QString executable, from, target;
    QByteArray package;
    // Thrown by the next install when set.
    std::function<void()> failure;
};

// The test framework builds a new object for each test, so every test starts with its own server,
// users, tokens and recorders, and nothing a script or an upload leaves behind reaches the next
// one.
class AppUpdateRoutesTest : public ::testing::Test {
protected:
    static HttpTestServer::Options options()
    {
        HttpTestServer::Options o;
        o.prepareRoot = [](const QString &root) {
            FixtureYear year = FixtureYear::createEmpty(QDir(root).filePath(QStringLiteral("database/2025")));
            // Closed before the root is handed on, so that this helper keeps no handle on the
            // databases the server is going to open.
            year.close();
        };
        return o;
    }

    // The users have to exist before they can log in. plain gets the default type and boss is a
    // supervisor; the manager is not added here but signs in through a call of his own. The hooks
    // come last, as nothing before them installs a package or ends the process.
    void SetUp() override
    {
        server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        user = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
        supervisor = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server.loginAsManager());

        ServerProcessHooks hooks;
        // The version the status route reports as appVersion and the installer gets as the one it
        // updates from.
        hooks.programVersion = QStringLiteral("1.4.0");
        hooks.executablePath = QStringLiteral("/opt/orvanta/orvanta");
        // The hooks capture shared pointers by value, so the recorders stay alive as long as a
        // hook that may write to them, whatever the order in which the fixture's members are
        // destroyed.
        hooks.installProgramPackage = [record = installs](const QString &exe, const QString &from,
                                                          const QString &target, const QByteArray &package) {
            std::lock_guard lock(record->mutex);
            ++record->calls;
            record->executable = exe;
            record->from = from;
            record->target = target;
            record->package = package;
            // Taken out and cleared before it is called, so that one failure hits one install. It
            // comes after the arguments are recorded, which means a failing install is counted
            // too, and the lock guard releases the mutex while the exception unwinds.
            if (auto failure = std::exchange(record->failure, {}))
                failure();
        };
        // Notes the code and returns. Ending the process for real would take the test down along
        // with the server it hosts.
        hooks.endProcess = [code = exitCode](int c) { code->store(c); };
        server.context().setProcessHooks(hooks);
    }

    // The folder the server hands packages out from: program.zip next to program.version, which
    // holds the version as plain text.
    QString distributed(const QString &name) const
    {
        return server.appRoot() + QStringLiteral("/updates/distributed/") + name;
    }
    QString yearDir() const { return server.appRoot() + QStringLiteral("/database/2025"); }

    // Sends one request under the API prefix with the headers of the given caller; an empty set of
    // headers is a caller who has not signed in. A name that stands in both sets would be sent
    // twice, since the header container keeps duplicates, so extra should add names and not try to
    // override them.
    HttpTestServer::Result call(const httplib::Headers &who, const std::string &method, const std::string &path,
                                const std::string &body = {}, httplib::Headers extra = {}) const
    {
        httplib::Headers headers = who;
        headers.insert(extra.begin(), extra.end());
        return server.request(method, "/api/v1" + path, headers, body);
    }
    // Without a version the header is left out altogether, while an empty or blank text is still
    // sent as a header. The tests of incomplete requests rely on that difference.
    HttpTestServer::Result apply(const httplib::Headers &who, const std::string &body,
                                 std::optional<std::string> version) const
    {
        httplib::Headers extra{{"Content-Type", "application/octet-stream"}};
        if (version)
            extra.emplace("x-orvanta-program-version", *version);
        return call(who, "POST", "/app-update/program/apply", body, extra);
    }

    HttpTestServer server{options()};
    httplib::Headers user, supervisor, manager;
    std::shared_ptr<InstallRecord> installs = std::make_shared<InstallRecord>();
    // -1 stands for a process not ended yet; 0 could not, being the code of the normal end after
    // an update.
    std::shared_ptr<std::atomic<int>> exitCode = std::make_shared<std::atomic<int>>(-1);
};

} // namespace

// Every route is called without a sign-in, as the plain user, as the supervisor and as the
// manager. The expected statuses come from two facts: whether the route changes something, which
// shuts out the plain user, and whether it is the program upload, which shuts out the supervisor
// too.
TEST_F(AppUpdateRoutesTest, RightsTable)
{
    // The signature a zip starts with, given with its length; the upload stops at the missing
    // version header, so no complete zip is needed.
    const std::string binary = std::string("PK\x03\x04", 4);
    const struct {
        std::string method, path, body;
        int allowed; // what a caller who may gets (the body only reaches the checks after the guard)
        bool changes;
    } routes[] = {
        {"GET", "/app-update/program/status", "", 200, false},
        {"GET", "/app-update/program/package", "", 404, false},
        {"POST", "/app-update/program/apply", binary, 400, true}, // no version header
        {"POST", "/app-update/content-migrations", R"({"migrations":[]})", 200, true},
        {"POST", "/app-update/year-files", R"({"files":[]})", 200, true},
        {"GET", "/app-update/year-pack-meta", "", 200, false},
        {"PUT", "/app-update/year-pack-meta", R"({"packVersion":" "})", 400, true},
    };
    // The bodies hold nothing that could be carried out, only empty lists, a blank version or an
    // upload without its header, so no round leaves anything behind that would change the status
    // the next one expects.
    for (const auto &r : routes) {
        SCOPED_TRACE(r.method + " " + r.path);
        EXPECT_EQ(call({}, r.method, r.path, r.body).status, 401);
        const HttpTestServer::Result plain = call(user, r.method, r.path, r.body);
        EXPECT_EQ(plain.status, r.changes ? 403 : r.allowed);
        if (r.changes) {
            EXPECT_EQ(plain.answer(), JsonValue::parse(R"({"error":"Нет доступа: действие доступно только управляющему"})"));
        }
        // The upload has a narrower guard than the other changing routes, with an error text of
        // its own that is told apart from the plain user's.
        const bool managerOnly = r.path == "/app-update/program/apply";
        const HttpTestServer::Result boss = call(supervisor, r.method, r.path, r.body);
        EXPECT_EQ(boss.status, managerOnly ? 403 : r.allowed) << boss.body;
        if (managerOnly) {
            EXPECT_EQ(boss.answer(), JsonValue::parse(R"({"error":"Обновление программы на сервере доступно только manager"})"));
        }
        EXPECT_EQ(call(manager, r.method, r.path, r.body).status, r.allowed);
    }
    // Not even a supervisor with a complete request reaches the installer.
    EXPECT_EQ(apply(supervisor, binary, "1.5.0").status, 403);
    EXPECT_FALSE(server.context().programUpdateRestartPending());
    // Read after all the calls above: neither the incomplete uploads nor the supervisor's complete
    // one got as far as the hook.
    EXPECT_EQ(installs->calls, 0);
}

// The status is read from the two files at the time of the request, so replacing them changes the
// answer without a restart. A package counts as available when the zip is there and its version is
// not blank. A missing version file gives null, a blank one an empty string.
TEST_F(AppUpdateRoutesTest, StatusFollowsTheDistributedPackage)
{
    const struct {
        const char *name;
        std::optional<QByteArray> zip, version;
        const char *expected;
    } cases[] = {
        {"never received", std::nullopt, std::nullopt,
         R"({"appVersion":"1.4.0","packageAvailable":false,"packagedVersion":null,"schemaVersion":25})"},
        {"zip with a blank version", QByteArray("zip"), QByteArray(" \n"),
         R"({"appVersion":"1.4.0","packageAvailable":false,"packagedVersion":"","schemaVersion":25})"},
        {"version without a zip", std::nullopt, QByteArray("1.5.0"),
         R"({"appVersion":"1.4.0","packageAvailable":false,"packagedVersion":"1.5.0","schemaVersion":25})"},
        {"published", QByteArray("zip"), QByteArray(" 1.5.0+7\r\n"),
         R"({"appVersion":"1.4.0","packageAvailable":true,"packagedVersion":"1.5.0+7","schemaVersion":25})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go first, or a case would see those of the one before: the version without a
        // zip would still find the zip of the blank version and be reported as available.
        QFile::remove(distributed(QStringLiteral("program.zip")));
        QFile::remove(distributed(QStringLiteral("program.version")));
        if (c.zip)
            writeText(distributed(QStringLiteral("program.zip")), *c.zip);
        if (c.version)
            writeText(distributed(QStringLiteral("program.version")), *c.version);
        const HttpTestServer::Result r = call(user, "GET", "/app-update/program/status");
        EXPECT_EQ(r.status, 200);
        // The text of the version file is trimmed at both ends, so " 1.5.0+7" with its line break
        // is reported as 1.5.0+7.
        EXPECT_EQ(r.answer(), JsonValue::parse(c.expected));
    }
}

// The download needs the zip alone. Where the status calls a zip without a version unavailable,
// this route still hands it out, with an empty version in the file name and no version header.
TEST_F(AppUpdateRoutesTest, PackageIsHandedOutWithItsVersion)
{
    HttpTestServer::Result r = call(user, "GET", "/app-update/program/package");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"error":"Пакет программы на сервере ещё не опубликован"})"));

    const char raw[] = "PK\x03\x04\x00\xff binary"; // holds a zero byte: sized by the array
    // One less than the array, which also holds the terminating zero of the literal. Without a
    // length the bytes would end at the zero in their middle.
    const QByteArray zip(raw, qsizetype(sizeof raw - 1));
    writeText(distributed(QStringLiteral("program.zip")), zip);
    r = call(user, "GET", "/app-update/program/package");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(QByteArray::fromStdString(r.body), zip);
    EXPECT_EQ(r.header("Content-Type"), "application/zip");
    EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"orvanta-.zip\"");
    EXPECT_FALSE(r.headers.contains("X-Orvanta-Program-Version"));

    // The version file is read again for the next download and trimmed, so the blanks and the line
    // break reach neither the file name nor the header.
    writeText(distributed(QStringLiteral("program.version")), " 1.5.0 \n");
    r = call(user, "GET", "/app-update/program/package");
    EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"orvanta-1.5.0.zip\"");
    EXPECT_EQ(r.header("X-Orvanta-Program-Version"), "1.5.0");
}

// Each request is refused before the installer is called and before a restart is announced. A
// blank header counts as a missing one. A version with a path in it is refused as well: it becomes
// part of a file name later, as in program_1.5.0.zip.
TEST_F(AppUpdateRoutesTest, ApplyRefusesIncompleteRequestsAndKeepsServing)
{
    const struct {
        const char *name;
        std::string body;
        std::optional<std::string> version;
        int status;
        const char *error;
    } cases[] = {
        {"no header", "zip", std::nullopt, 400, "Заголовок X-Orvanta-Program-Version обязателен"},
        {"blank header", "zip", "   ", 400, "Заголовок X-Orvanta-Program-Version обязателен"},
        {"empty body", "", "1.5.0", 400, "Пустое тело: ожидался zip программы"},
        {"a version that is a path", "zip", "../1.5.0", 400, "Недопустимая версия пакета: ../1.5.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpTestServer::Result r = apply(manager, c.body, c.version);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.answer()["error"], c.error);
        EXPECT_FALSE(server.context().programUpdateRestartPending());
    }
    EXPECT_EQ(installs->calls, 0);
    // While a restart is pending this route answers 503, so 200 shows that the refusals left the
    // server in service.
    EXPECT_EQ(call(user, "GET", "/session").status, 200);
}

// The installer fails in two ways. A state error becomes 500 with "Bad state: " before its text,
// an invalid argument becomes 400 with the text alone. In both cases the pending restart has to be
// taken back, or the server would go on turning requests away without ever ending.
TEST_F(AppUpdateRoutesTest, ApplyFailureOfTheInstallerClearsTheRestart)
{
    const struct {
        const char *name;
        std::function<void()> failure;
        int status;
        const char *error;
    } cases[] = {
        {"state failure", [] { throw AppError::state(QStringLiteral("Каталог программы не найден: /opt")); }, 500,
         "Bad state: Каталог программы не найден: /opt"},
        {"format failure", [] { throw AppError::invalidArgument({}, QStringLiteral("zip повреждён")); }, 400,
         "zip повреждён"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, since the hook clears it when it takes it.
        installs->failure = c.failure;
        const HttpTestServer::Result r = apply(manager, "zip", "1.5.0");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.answer()["error"], c.error);
        EXPECT_FALSE(server.context().programUpdateRestartPending());
        EXPECT_EQ(call(user, "GET", "/session").status, 200);
    }
    // Checked once after both failures; the recorder still holds its starting value.
    EXPECT_EQ(exitCode->load(), -1) << "a failed update does not end the server";
}

// Follows a successful upload in its order: the package is installed, the answer goes out, other
// routes answer 503, and then the process ends with code 0.
TEST_F(AppUpdateRoutesTest, ApplyInstallsAnswersThenEndsTheProcess)
{
    // Given with its length because of the zero byte: built from the bare literal, the string
    // would stop after four bytes.
    const std::string package("PK\x03\x04\x00 program", 14);
    const HttpTestServer::Result r = apply(manager, package, " 1.5.0 ");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"ok":true,"fromVersion":"1.4.0","targetVersion":"1.5.0","restarting":true})"));
    {
        // Held for this block alone, so the lock is free again before the next requests are sent.
        std::lock_guard lock(installs->mutex);
        EXPECT_EQ(installs->calls, 1);
        EXPECT_EQ(installs->executable, QStringLiteral("/opt/orvanta/orvanta"));
        EXPECT_EQ(installs->from, QStringLiteral("1.4.0"));
        EXPECT_EQ(installs->target, QStringLiteral("1.5.0"));
        EXPECT_EQ(installs->package, QByteArray::fromStdString(package));
    }
    EXPECT_TRUE(server.context().programUpdateRestartPending());
    const HttpTestServer::Result session = call(user, "GET", "/session");
    // The pending restart turns ordinary routes away with a code a client can tell from other
    // failures, while the health route below goes on answering 200.
    EXPECT_EQ(session.status, 503);
    EXPECT_EQ(session.answer()["code"], "program_update_restart");
    EXPECT_EQ(call({}, "GET", "/health").status, 200);
    // The process ends some time after the answer, so the test waits for a value other than -1
    // before it asks for 0.
    ASSERT_TRUE(waitFor([&] { return exitCode->load() != -1; }));
    EXPECT_EQ(exitCode->load(), 0);
}

// Scripts run in the order of their names and are remembered by name, so the same request can be
// sent again without harm. The requests share one database, and the rows left in t at the end show
// which scripts ran.
TEST_F(AppUpdateRoutesTest, ContentMigrationsRunOnceOnTheCallersYear)
{
    // Sent out of order on purpose: 002_b.sql needs the table that 001_a.sql creates, so it can
    // succeed only after sorting. The entry without a name, the blank script and the entry that is
    // no object are passed over without an error.
    const std::string body = R"({"migrations":[
        {"name":"002_b.sql","script":"INSERT INTO t VALUES (2);"},
        {"name":"001_a.sql","script":"CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);"},
        {"name":"","script":"INSERT INTO t VALUES (99);"},
        {"name":"003_blank.sql","script":"   "},
        "not an object"]})";
    HttpTestServer::Result r = call(manager, "POST", "/app-update/content-migrations", body);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"applied":["001_a.sql","002_b.sql"]})"));
    // Both names are on record by now, so nothing runs. A second run would fail at CREATE TABLE t.
    r = call(manager, "POST", "/app-update/content-migrations", body);
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"applied":[]})"));

    EXPECT_EQ(call(manager, "POST", "/app-update/content-migrations", R"({"migrations":{}})").answer(),
              JsonValue::parse(R"({"error":"migrations is required"})"));
    EXPECT_EQ(call(manager, "POST", "/app-update/content-migrations", "{not json").status, 400);
    EXPECT_EQ(call(manager, "POST", "/app-update/content-migrations", "[1]").status, 400);

    // A name or a script of another type is refused before anything runs.
    for (const char *bad : {R"({"migrations":[{"name":"006.sql","script":"INSERT INTO t VALUES (6);"},{"name":5,"script":"x"}]})",
                            R"({"migrations":[{"name":"006.sql","script":7}]})"}) {
        // In the first body a good 006.sql stands before the entry with a wrong type. Had it run,
        // the value 6 would turn up in the rows counted at the end.
        r = call(manager, "POST", "/app-update/content-migrations", bad);
        EXPECT_EQ(r.status, 400) << bad;
        EXPECT_TRUE(QString::fromStdString(r.answer().value("error", "")).contains(QStringLiteral("ожидается строка")))
            << r.body;
    }
    // A script the database refuses is the caller's mistake: 400, named by
    // the script's name, without its SQL. The scripts of one request go in
    // together or not at all: the one before it is not applied either.
    r = call(manager, "POST", "/app-update/content-migrations",
             R"({"migrations":[{"name":"004_c.sql","script":"INSERT INTO t VALUES (4);"},
                               {"name":"005_bad.sql","script":"INSERT INTO missing VALUES (5);"}]})");
    EXPECT_EQ(r.status, 400) << r.body;
    const QString refused = QString::fromStdString(r.answer().value("error", ""));
    EXPECT_TRUE(refused.contains(QStringLiteral("скрипт «005_bad.sql» не принят базой данных"))) << r.body;
    EXPECT_FALSE(refused.contains(QStringLiteral("missing")) || refused.contains(QStringLiteral("INSERT"))) << r.body;
    r = call(manager, "POST", "/app-update/content-migrations", R"({"migrations":[{"name":"007.sql","script":"CREAT TABLE x (v);"}]})");
    EXPECT_EQ(r.status, 400) << r.body;
    // SQLite's syntax message quotes the word it stumbles over, here CREAT, so the answer must not
    // carry the engine's own text.
    EXPECT_FALSE(QString::fromStdString(r.body).contains(QStringLiteral("CREAT"))) << r.body;
    r = call(manager, "POST", "/app-update/content-migrations",
             R"({"migrations":[{"name":"004_c.sql","script":"INSERT INTO t VALUES (4);"}]})");
    // The name is accepted now, which shows that the refused request had not put 004_c.sql on
    // record either.
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"applied":["004_c.sql"]})"));
    const SqlRows rows = server.context().databases().main->rawQuery(QStringLiteral("SELECT v FROM t ORDER BY v"));
    // Three rows, 1, 2 and 4: neither 99 from the entry without a name nor 6 from the mistyped
    // requests, and 4 just once.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value(QStringLiteral("v")).toInt(), 1);
    EXPECT_EQ(rows[2].value(QStringLiteral("v")).toInt(), 4);
}

// A script may change the year's catalogue and nothing else: no other
// database file, no other year, no connection setting.
TEST_F(AppUpdateRoutesTest, ContentMigrationsStayInsideTheYearsMainDatabase)
{
    const QString outside = server.appRoot() + QStringLiteral("/outside.db");
    // A second database file in the folder of the same year: lying there does not open it to a
    // script, which may touch the main database alone.
    const QString otherYear = server.appRoot() + QStringLiteral("/database/2025/data0.db");
    // The manager sends these, so the confinement holds for him as well. The last script opens
    // with a permitted statement; its table ok has to disappear together with the refused ATTACH.
    const std::vector<std::string> scripts = {
        "ATTACH DATABASE '" + outside.toStdString() + "' AS o; CREATE TABLE o.x (v INTEGER);",
        "ATTACH DATABASE '" + otherYear.toStdString() + "' AS o; DELETE FROM o.\"data\";",
        "DETACH DATABASE main;",
        "CREATE TEMP TABLE t (v INTEGER);",
        "PRAGMA journal_mode = DELETE;",
        "CREATE TABLE ok (v INTEGER); ATTACH DATABASE '" + outside.toStdString() + "' AS o;",
    };
    int i = 0;
    for (const std::string &script : scripts) {
        SCOPED_TRACE(script);
        // The counter makes the names 100.sql to 105.sql, so every script comes under a name not
        // used before.
        const JsonValue migration = JsonValue::object({{"name", "10" + std::to_string(i++) + ".sql"}, {"script", script}});
        const JsonValue body = JsonValue::object({{"migrations", JsonValue::array({migration})}});
        const HttpTestServer::Result r = call(manager, "POST", "/app-update/content-migrations", body.dump());
        EXPECT_EQ(r.status, 403) << r.body;
        EXPECT_TRUE(r.answer().contains("error"));
    }
    // Attaching a missing file and creating a table in it would have made the file, so its absence
    // shows that the statement was stopped before it took effect.
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(server.context().databases().main->rawQuery(
                    QStringLiteral("SELECT name FROM applied_content_migrations")).isEmpty());
    EXPECT_TRUE(server.context().databases().main->rawQuery(
                    QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'ok'")).isEmpty());
    // The connection is free again for the program's own statements.
    const HttpTestServer::Result r = call(manager, "POST", "/app-update/content-migrations",
                                          R"({"migrations":[{"name":"200.sql","script":"CREATE TABLE fine (v INTEGER);"}]})");
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"applied":["200.sql"]})"));
    EXPECT_NO_THROW(server.context().databases().main->rawQuery(QStringLiteral("PRAGMA user_version")));
}

// A supervisor's content SQL is the operation asked for and nothing more:
// the server runs it confined to the caller's year and calls out to no
// update server on the way, published pack or not.
TEST_F(AppUpdateRoutesTest, ContentScriptsOfASupervisorCallNoUpdateServer)
{
    // Notes the path of every request it gets. The server is pointed at it, so a call home during
    // the scripts would show up in that list.
    FakeUpdateServer updates;
    ServerProcessHooks hooks;
    hooks.updateServerRoot = updates.root();
    hooks.updateServerCaFile = FakeUpdateServer::caFile();
    server.context().setProcessHooks(hooks);
    // The update server has no pack to offer for 2025, which is the unpublished half of the rule
    // above.
    updates.set("/update/2025/manifest.json", "{}", 404);

    const std::string scripts = R"({"migrations":[{"name":"001_a.sql","script":"CREATE TABLE a (v INTEGER);"},
                                                  {"name":"002_b.sql","script":"INSERT INTO a VALUES (2);"}]})";
    HttpTestServer::Result r = call(supervisor, "POST", "/app-update/content-migrations", scripts);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"applied":["001_a.sql","002_b.sql"]})"));
    // Still confined: another database file stays out of reach.
    const QString outside = server.appRoot() + QStringLiteral("/outside.db");
    const JsonValue attach =
        JsonValue::object({{"name", "003.sql"}, {"script", "ATTACH DATABASE '" + outside.toStdString() + "' AS o;"}});
    r = call(supervisor, "POST", "/app-update/content-migrations",
             JsonValue::object({{"migrations", JsonValue::array({attach})}}).dump());
    EXPECT_EQ(r.status, 403) << r.body;
    EXPECT_FALSE(QFile::exists(outside));
    // The same scripts from the plain user end at the guard, whatever their names have already
    // done.
    EXPECT_EQ(call(user, "POST", "/app-update/content-migrations", scripts).status, 403);
    // Asked at the end, so that it covers the accepted, the refused and the forbidden request
    // alike.
    EXPECT_TRUE(updates.paths().empty()) << "the server called its update server";
}

// A supervisor's scripts reach the year's content and nothing that decides
// who may do what: not the users and their rights, sessions and tokens, not
// the stored versions or the record of applied scripts, and no trigger or
// view that would later run beyond that. The service manager's run as sent.
// A refused script refuses its whole request.
TEST_F(AppUpdateRoutesTest, ContentScriptsOfASupervisorReachTheYearsContentOnly)
{
    // The server's own connection to the year, so the checks read the same database its requests
    // work on.
    LocalDatabase &main = *server.context().databases().main;
    // Expects a query that gives a row with a column n. The count queries below do so even when
    // nothing matches; another query without rows would leave first() with nothing to return.
    const auto count = [&](const QString &sql) { return main.rawQuery(sql).first().toInt(u"n"); };
    // Login and type of every user in a fixed order, so that a changed right shows up as a changed
    // list.
    const auto users = [&] {
        QStringList list;
        for (const SqlRow &row : main.rawQuery(QStringLiteral("SELECT login, user_type FROM users ORDER BY login")))
            list << row.toString(u"login") + QLatin1Char(':') + row.toString(u"user_type");
        return list;
    };
    // The keys' counters and the server's own state: what a refused script
    // must leave as it was, along with the users.
    const auto kept = [&] {
        QStringList list;
        for (const SqlRow &row : main.rawQuery(QStringLiteral("SELECT name || '=' || seq AS v FROM sqlite_sequence "
                                                              "UNION ALL SELECT key || '=' || value FROM server_state")))
            list << row.toString(u"v");
        return list;
    };
    // Taken once, since no case may change a user: neither the refused scripts nor the accepted
    // ones, which touch other tables.
    const QStringList usersBefore = users();
    // Makes sure that kept really sees the stored password record. Were the query to return
    // nothing, the comparisons below would hold without proving anything.
    ASSERT_TRUE(kept().join(' ').contains(QStringLiteral("manager_password_digest="))) << kept().join(' ').toStdString();
    const QString closedTable = QStringLiteral("недоступна таблица «%1»");
    const QString schemaObject = QStringLiteral("не создают и не удаляют триггеры и представления");
    const QString outside = QStringLiteral("меняет только таблицы основной базы года");
    const QString engineTable = QStringLiteral("недоступна служебная таблица «%1»");
    const QString engineFunction = QStringLiteral("недоступна функция «%1»");
    // Only some builds of the engine carry the table of raw pages; without
    // it the script fails as one naming a missing table.
    const bool pagesTable = count(QStringLiteral("SELECT count(*) AS n FROM pragma_module_list WHERE name = 'sqlite_dbpage'")) == 1;
    // An accepted case stays in the database, and later steps build on that: renamed_to is counted
    // after the loop and renamed once more by the manager's script. The error is a fragment,
    // looked for within the whole message.
    const struct {
        std::string script;
        int supervisor; // what the supervisor gets
        QString error;  // part of the supervisor's refusal
    } cases[] = {
        {"CREATE TABLE x (a); INSERT INTO x VALUES (1);", 200, {}},
        {"UPDATE forms SET title = title; DELETE FROM controls WHERE 0;", 200, {}},
        // The engine keeps the counters of the catalogue's keys and of the
        // script's own tables, made, altered and dropped again.
        {"INSERT INTO medical_types (type, sort) VALUES ('Из пакета', 99);", 200, {}},
        {"CREATE TABLE counted (id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO counted (v) VALUES (1); "
         "ALTER TABLE counted ADD COLUMN w; INSERT INTO counted (v) VALUES (2); DROP TABLE counted;",
         200, {}},
        // Renaming makes the engine rewrite the schema of the temp database
        // too, which a script cannot reach by itself.
        {"CREATE TABLE renamed_from (id INTEGER PRIMARY KEY AUTOINCREMENT, v); INSERT INTO renamed_from (v) VALUES (1); "
         "ALTER TABLE renamed_from RENAME TO renamed_to; ALTER TABLE renamed_to RENAME COLUMN v TO w; "
         "INSERT INTO renamed_to (w) VALUES (2);",
         200, {}},
        {"UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'refresh_tokens';", 403,
         closedTable.arg("sqlite_sequence")},
        {"UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'users';", 403,
         closedTable.arg("sqlite_sequence")},
        {"DELETE FROM SQLITE_SEQUENCE WHERE name = 'users';", 403, closedTable.arg("sqlite_sequence")},
        {"INSERT INTO sqlite_sequence (name, seq) VALUES ('medical_types', 9223372036854775807);", 403,
         closedTable.arg("sqlite_sequence")},
        {"CREATE TABLE counters AS SELECT name, seq FROM sqlite_sequence;", 403, closedTable.arg("sqlite_sequence")},
        {"CREATE TABLE digest AS SELECT value FROM server_state;", 403, closedTable.arg("server_state")},
        {"UPDATE server_state SET value = 'x' WHERE key = 'manager_password_digest';", 403,
         closedTable.arg("server_state")},
        {"DELETE FROM server_state;", 403, closedTable.arg("server_state")},
        {"CREATE TABLE address AS SELECT fts3_tokenizer('simple') AS p;", 403, engineFunction.arg("fts3_tokenizer")},
        {"SELECT FTS3_TOKENIZER('porter');", 403, engineFunction.arg("fts3_tokenizer")},
        {"SELECT load_extension('/tmp/none.so');", 403, engineFunction.arg("load_extension")},
        {"CREATE TABLE texts AS SELECT sql FROM sqlite_stmt;", 403, engineTable.arg("sqlite_stmt")},
        {"SELECT count(*) FROM sqlite_stmt;", 403, engineTable.arg("sqlite_stmt")},
        {"CREATE TABLE pages AS SELECT name, pageno FROM dbstat;", 403, engineTable.arg("dbstat")},
        {"SELECT count(*) FROM dbstat;", 403, engineTable.arg("dbstat")},
        {"SELECT data FROM sqlite_dbpage;", pagesTable ? 403 : 400,
         pagesTable ? engineTable.arg("sqlite_dbpage") : QStringLiteral("не принят базой данных")},
        {"CREATE TABLE cols AS SELECT name FROM pragma_table_info('users');", 403, engineTable.arg("pragma_table_info")},
        {"CREATE TABLE files AS SELECT file FROM pragma_database_list;", 403, engineTable.arg("pragma_database_list")},
        {"SELECT * FROM Pragma_Function_List;", 403, engineTable.arg("Pragma_Function_List")},
        {"UPDATE users SET user_type = 'supervisor';", 403, closedTable.arg("users")},
        {"update USERS set user_type = 'supervisor';", 403, closedTable.arg("users")},
        {"INSERT INTO user_administration (user_id, administration_id) SELECT 1, id FROM administration;", 403,
         closedTable.arg("user_administration")},
        {"DELETE FROM user_summary_reports;", 403, closedTable.arg("user_summary_reports")},
        {"DELETE FROM refresh_tokens;", 403, closedTable.arg("refresh_tokens")},
        {"UPDATE user_sessions SET year = 2024;", 403, closedTable.arg("user_sessions")},
        {"CREATE TABLE leak AS SELECT password_hash FROM users;", 403, closedTable.arg("users")},
        {"UPDATE _schema_meta SET value = '9' WHERE key = 'year_pack.version';", 403, closedTable.arg("_schema_meta")},
        {"DELETE FROM applied_content_migrations;", 403, closedTable.arg("applied_content_migrations")},
        {"DROP TABLE users;", 403, closedTable.arg("users")},
        {"ALTER TABLE users RENAME TO old_users;", 403, closedTable.arg("users")},
        {"CREATE INDEX users_by_type ON users (user_type);", 403, closedTable.arg("users")},
        {"CREATE TRIGGER later AFTER INSERT ON forms BEGIN UPDATE users SET user_type = 'supervisor'; END;", 403,
         schemaObject},
        {"CREATE VIEW v AS SELECT 1 AS one;", 403, schemaObject},
        {"COMMIT; UPDATE users SET user_type = 'supervisor';", 403, outside},
        {"SAVEPOINT s;", 403, outside},
    };
    int i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        // Read again before each case, unlike the users: accepted scripts rightly move the
        // counters, as the insert into medical_types and the table renamed_from do, and a refused
        // script must leave what it found.
        const QStringList keptBefore = kept();
        // The number of the case goes into both names and the marker table. Case 7 sends 7_a.sql
        // and 7_b.sql and makes marker_7, and the sorting by name runs the harmless script first.
        const std::string n = std::to_string(i++);
        const std::string marker = "marker_" + n;
        // A harmless script first: it goes or stays with the other one.
        const JsonValue body = JsonValue::object(
            {{"migrations", JsonValue::array({JsonValue::object({{"name", n + "_a.sql"}, {"script", "CREATE TABLE " + marker + " (v);"}}),
                                              JsonValue::object({{"name", n + "_b.sql"}, {"script", c.script}})})}});
        const HttpTestServer::Result r = call(supervisor, "POST", "/app-update/content-migrations", body.dump());
        EXPECT_EQ(r.status, c.supervisor) << r.body;
        // Looked up in the schema, because reading from the table itself would fail in the refused
        // cases, where it does not exist.
        const bool markerMade =
            count(QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE name = '%1'").arg(QString::fromStdString(marker))) == 1;
        if (c.supervisor == 200) {
            EXPECT_TRUE(markerMade);
            continue;
        }
        const QString error = QString::fromStdString(r.answer().value("error", ""));
        const QString script = QString::fromStdString(n + "_b.sql");
        // A script stopped by the rules is "отклонён" with status 403. The one case that can fail
        // in the engine instead, with status 400, has another wording, so there just the quoted
        // name is asked for.
        EXPECT_TRUE(error.contains(c.supervisor == 403 ? QStringLiteral("Скрипт «%1» отклонён").arg(script)
                                                       : QStringLiteral("«%1»").arg(script)))
            << r.body;
        EXPECT_TRUE(error.contains(c.error)) << r.body;
        EXPECT_FALSE(markerMade) << "nothing of a refused request is written";
        // In LIKE an underscore stands for any one character, so it is escaped: for case 5 the
        // pattern takes 5_a.sql and 5_b.sql but not 50_a.sql.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM applied_content_migrations WHERE name LIKE '%1\\_%' ESCAPE '\\'")
                            .arg(QString::fromStdString(n))),
                  0);
        EXPECT_EQ(users(), usersBefore);
        EXPECT_EQ(kept(), keptBefore);
        // Nobody is given an organisation in this test, so a single row here could come only from
        // a script.
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM user_administration")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM sqlite_master WHERE type IN ('trigger', 'view')")), 0);
    }
    // An accepted insert from the list above is there exactly once.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM medical_types WHERE type = 'Из пакета'")), 1);
    // One row was written before the renames and one after. Finding both under the new table and
    // column names shows that the data came along.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) AS n FROM renamed_to WHERE w IN (1, 2)")), 2);
    // Every counter still has room: logins, the manager's too, and new
    // users go on.
    EXPECT_FALSE(server.login(QStringLiteral("plain"), QStringLiteral("pw")).empty());
    EXPECT_FALSE(server.loginAsManager().empty());
    EXPECT_NO_THROW(server.addUser(QStringLiteral("later"), QStringLiteral("pw")));
    EXPECT_FALSE(server.login(QStringLiteral("later"), QStringLiteral("pw")).empty());
    // The service manager's scripts run as sent.
    const HttpTestServer::Result r = call(manager, "POST", "/app-update/content-migrations",
                                          R"({"migrations":[{"name":"m.sql","script":"UPDATE users SET user_type = user_type; CREATE VIEW mv AS SELECT 1 AS one; ALTER TABLE renamed_to RENAME TO renamed_again;"}]})");
    // The script updates users and creates a view, both refused to the supervisor above, and
    // renames a table an earlier supervisor's script had made.
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"applied":["m.sql"]})"));
    // The connection carries no limit into the server's own statements.
    EXPECT_EQ(call(supervisor, "GET", "/app-update/year-pack-meta").status, 200);
    // The one more is the user later, added just above; the scripts brought none and removed none.
    EXPECT_EQ(users().size(), usersBefore.size() + 1);
}

// Every form of ALTER TABLE runs with the engine's own work inside it: for
// the service manager anywhere, for a supervisor on the year's content, where
// what would be evaluated later (a CHECK, a generated column) is refused.
TEST_F(AppUpdateRoutesTest, ContentScriptsRunEveryFormOfAlterTable)
{
    // For each form a table with one row is made and altered within the same script, once for the
    // manager and once for the supervisor. The result is then read from the schema, because an
    // accepted script could still have left the column as it was.
    LocalDatabase &main = *server.context().databases().main;
    const QString later = QStringLiteral("не добавляют к таблице «%1» выражений");
    // In alter, %1 takes the name of the table. A null column marks the form that renames the
    // table itself and is checked by reading under the new name.
    const struct {
        const char *alter;
        const char *column; // a column there afterwards, or with "-" one gone
        bool supervisorRefused;
    } forms[] = {
        {"ALTER TABLE %1 RENAME COLUMN v TO w", "w", false},
        {"ALTER TABLE %1 ADD COLUMN k INTEGER NOT NULL DEFAULT 0", "k", false},
        {"ALTER TABLE %1 ADD COLUMN k INTEGER CHECK (k > 0)", "k", true},
        {"ALTER TABLE %1 ADD COLUMN k INTEGER REFERENCES administration(id)", "k", false},
        {"ALTER TABLE %1 ADD COLUMN k AS (v * 2)", "k", true},
        {"ALTER TABLE %1 DROP COLUMN junk", "-junk", false},
        {"ALTER TABLE %1 DROP COLUMN main", "-main", false},
        {"ALTER TABLE %1 RENAME TO %1_renamed", nullptr, false},
    };
    // Counts on across both callers, giving altered_0 to altered_15, so neither a table nor a
    // script name comes twice.
    int i = 0;
    for (const bool asManager : {true, false}) {
        for (const auto &form : forms) {
            const QString table = QStringLiteral("altered_%1").arg(i++);
            // arg fills in each %1 of the text at once: the last form becomes ALTER TABLE
            // altered_7 RENAME TO altered_7_renamed in the manager's round.
            const QString alter = QString::fromUtf8(form.alter).arg(table);
            SCOPED_TRACE(alter.toStdString() + (asManager ? " (manager)" : " (supervisor)"));
            // The column main bears the same name as the engine's main database, so dropping it
            // also tries whether the checks mix up the two. The row makes ALTER TABLE work on a
            // table that is not empty.
            const QString script = QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, main TEXT, junk TEXT, v INTEGER); "
                                                  "INSERT INTO %1 (main, junk, v) VALUES ('a', 'b', 1); %2;")
                                       .arg(table, alter);
            const std::string name = table.toStdString() + ".sql";
            const JsonValue body = JsonValue::object(
                {{"migrations", JsonValue::array({JsonValue::object({{"name", name}, {"script", script.toStdString()}})})}});
            const HttpTestServer::Result r = call(asManager ? manager : supervisor, "POST", "/app-update/content-migrations", body.dump());
            // Only the supervisor is refused, and only for the CHECK and the generated column; the
            // manager's round expects the same two forms to be applied.
            if (!asManager && form.supervisorRefused) {
                EXPECT_EQ(r.status, 403) << r.body;
                const QString error = QString::fromStdString(r.answer().value("error", ""));
                EXPECT_TRUE(error.contains(QStringLiteral("Скрипт «%1» отклонён").arg(QString::fromStdString(name)))) << r.body;
                EXPECT_TRUE(error.contains(later.arg(table))) << r.body;
                // The CREATE TABLE at the start of the script was allowed, but it is undone
                // together with the refused ALTER.
                EXPECT_TRUE(main.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = ?"), {table}).isEmpty());
                continue;
            }
            EXPECT_EQ(r.answer(), JsonValue::object({{"applied", JsonValue::array({name})}}));
            // The renamed table is read under its new name and has to hold its one row still.
            if (!form.column) {
                EXPECT_EQ(main.rawQuery(QStringLiteral("SELECT v FROM %1_renamed").arg(table)).size(), 1);
                continue;
            }
            const QString column = QString::fromUtf8(form.column);
            // "-junk" asks for a column that is gone: the sign is cut off and the rest is looked
            // up, with no match expected.
            const bool gone = column.startsWith(QLatin1Char('-'));
            EXPECT_EQ(main.rawQuery(QStringLiteral("SELECT name FROM pragma_table_xinfo(?) WHERE name = ?"),
                                    {table, gone ? column.mid(1) : column})
                          .size(),
                      gone ? 0 : 1);
        }
    }
}

// A supervisor's rename of what the rights tables name would leave a
// deleted organisation's rights behind and make every new one impossible
// to give: refused, naming the rights table, with nothing written.
TEST_F(AppUpdateRoutesTest, ContentScriptsOfASupervisorLeaveTheRightsTheirOrganisations)
{
    // The rights tables refer to organisations and reports through foreign keys. Renaming a
    // referred table or column makes SQLite rewrite the definition of the referring table, so a
    // rename in the year's content can change a rights table no statement has named.
    LocalDatabase &main = *server.context().databases().main;
    // An organisation needs a medical type, so one is put in directly and its id is used by the
    // requests below.
    const qint64 type = main.rawInsert(QStringLiteral("INSERT INTO medical_types (type, sort) VALUES ('Больницы', 1)"));
    // Creates an organisation through the route, as a client would, and returns its id, or 0 when
    // the answer has none. The status is checked with EXPECT, since ASSERT cannot be used in a
    // lambda that returns a value.
    const auto organisation = [&](const httplib::Headers &who, const std::string &title) {
        const HttpTestServer::Result r = call(who, "POST", "/administration",
                                              JsonValue::object({{"title", title}, {"medicalType", type}}).dump());
        EXPECT_EQ(r.status, 201) << r.body;
        return r.answer().value("id", qint64(0));
    };
    const qint64 kept = organisation(manager, "Северная");
    const qint64 given = organisation(manager, "Южная");
    const qint64 boss = main.rawQuery(QStringLiteral("SELECT id FROM users WHERE login = 'boss'")).first().toInt(u"id");
    // Gives boss a right to one of the two organisations. The rights table then has a row that the
    // deletion near the end must take along.
    const HttpTestServer::Result restricted =
        call(manager, "PATCH", "/app-users/" + std::to_string(boss),
             JsonValue::object({{"login", "boss"}, {"userType", "supervisor"}, {"administrationIds", JsonValue::array({given})}}).dump());
    ASSERT_EQ(restricted.status, 200) << restricted.body;
    // The stored CREATE statements of both rights tables, joined in the order of their names. Any
    // rewriting of a foreign key shows up as a different text.
    const auto definitions = [&] {
        return main.rawQuery(QStringLiteral("SELECT group_concat(sql, ';') AS s FROM (SELECT sql FROM sqlite_master "
                                            "WHERE name IN ('user_administration', 'user_summary_reports') ORDER BY name)"))
            .first()
            .toString(u"s");
    };
    const QString before = definitions();
    // The comparisons below mean something only if the definition names the organisations at all.
    ASSERT_TRUE(before.contains(QStringLiteral("REFERENCES administration(id)"))) << before.toStdString();

    // closed is the rights table the refusal has to name, not the table the script renames. The
    // second case puts a new table under the old name; it is refused all the same, as the first
    // rename is already enough to touch the definition.
    const struct {
        std::string script;
        const char *closed;
    } cases[] = {
        {"ALTER TABLE administration RENAME TO x;", "user_administration"},
        {"ALTER TABLE administration RENAME TO x; CREATE TABLE administration AS SELECT * FROM x;", "user_administration"},
        {"ALTER TABLE administration RENAME COLUMN id TO aid;", "user_administration"},
        {"ALTER TABLE summary_reports RENAME COLUMN id TO sid;", "user_summary_reports"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const JsonValue body = JsonValue::object(
            {{"migrations", JsonValue::array({JsonValue::object({{"name", "1_mark.sql"}, {"script", "CREATE TABLE mark (v);"}}),
                                              JsonValue::object({{"name", "2_rename.sql"}, {"script", c.script}})})}});
        const HttpTestServer::Result r = call(supervisor, "POST", "/app-update/content-migrations", body.dump());
        EXPECT_EQ(r.status, 403) << r.body;
        EXPECT_EQ(r.answer(),
                  JsonValue::object({{"error", QStringLiteral("Скрипт «2_rename.sql» отклонён: скрипты содержимого управляющего "
                                                              "не переименовывают и не удаляют таблицы и столбцы, которые "
                                                              "называет определение таблицы «%1» (её внешние ключи и триггеры)")
                                                   .arg(QLatin1String(c.closed))
                                                   .toStdString()}}));
        EXPECT_EQ(definitions(), before);
        // x would be left by the rename and mark by the script that ran before it. Neither may be
        // there.
        EXPECT_TRUE(main.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('x', 'mark')")).isEmpty());
    }
    // A rename the rights do not name goes through.
    EXPECT_EQ(call(supervisor, "POST", "/app-update/content-migrations",
                   R"({"migrations":[{"name":"3_title.sql","script":"ALTER TABLE administration RENAME COLUMN title TO t; ALTER TABLE administration RENAME COLUMN t TO title;"}]})")
                  .answer(),
              JsonValue::parse(R"({"applied":["3_title.sql"]})"));

    // Deleting an organisation takes its rights along; a new one can be given.
    EXPECT_EQ(call(manager, "DELETE", "/administration/" + std::to_string(given)).status, 204);
    // The right given to boss at the start went with its organisation.
    EXPECT_EQ(main.rawQuery(QStringLiteral("SELECT 1 AS one FROM user_administration WHERE administration_id = ?"), {given}).size(), 0);
    // Creating the organisation and giving it to a user writes a new row in the rights table,
    // which works only while its foreign key still finds the table and column it names.
    const qint64 fresh = organisation(supervisor, "Новая");
    const HttpTestServer::Result user = call(manager, "POST", "/app-users",
                                             JsonValue::object({{"login", "newcomer"}, {"administrationIds", JsonValue::array({fresh, kept})}}).dump());
    EXPECT_EQ(user.status, 201) << user.body;
}

// What a supervisor's script would leave for the program's statements to
// evaluate later, holding the write lock without a bound, and the planner's
// statistics of the closed tables, are refused; the manager's script runs
// as sent.
TEST_F(AppUpdateRoutesTest, ContentScriptsOfASupervisorPlantNothingForLater)
{
    // Two things that do no harm while the script runs but would work later: an expression in an
    // index, computed again when rows are written, and planner figures for a table the script may
    // not touch.
    LocalDatabase &main = *server.context().databases().main;
    // The CASE keeps the index cheap to create: a row with an id up to 1000000 gives NULL. A later
    // row with a greater id would build 100000000 zero bytes and a hex text twice as long, in the
    // middle of a statement of the program.
    const std::string index =
        R"({"migrations":[{"name":"index.sql","script":"CREATE INDEX planted ON administration (CASE WHEN id > 1000000 THEN length(hex(zeroblob(100000000))) END);"}]})";
    HttpTestServer::Result r = call(supervisor, "POST", "/app-update/content-migrations", index);
    EXPECT_EQ(r.status, 403) << r.body;
    EXPECT_TRUE(QString::fromStdString(r.answer().value("error", ""))
                    .contains(QStringLiteral("Скрипт «index.sql» отклонён: скрипты содержимого управляющего не добавляют к "
                                             "таблице «administration» выражений, которые программа вычисляет позже")))
        << r.body;
    EXPECT_TRUE(main.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'planted'")).isEmpty());

    // ANALYZE of a content table is the way to get sqlite_stat1 at all. The script then tries to
    // add a line about users to it, and that line is what the refusal names.
    r = call(supervisor, "POST", "/app-update/content-migrations",
             R"({"migrations":[{"name":"stat.sql","script":"ANALYZE administration; INSERT INTO sqlite_stat1 VALUES ('users', 'idx_users_login_active', '1000000 1000000');"}]})");
    EXPECT_EQ(r.status, 403) << r.body;
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"error":"Скрипт «stat.sql» отклонён: скриптам содержимого управляющего )"
                                           R"(недоступна статистика планировщика таблицы «users»"})"));
    // The statistics table made by the ANALYZE is undone as well, although that statement alone
    // was not the reason for the refusal.
    EXPECT_TRUE(main.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'sqlite_stat1'")).isEmpty());
    // A login looks its user up in the very table the planted figures were about.
    EXPECT_FALSE(server.login(QStringLiteral("plain"), QStringLiteral("pw")).empty());

    // The same body as before. It is applied now, so the refusal had not put index.sql on record.
    r = call(manager, "POST", "/app-update/content-migrations", index);
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"applied":["index.sql"]})"));
}

// A script the database refuses is answered with its name and the reason:
// neither its statements nor the runner's own reach the answer, whoever
// sent it, and the request goes in whole or not at all.
TEST_F(AppUpdateRoutesTest, ContentScriptFailuresNameTheScriptAndNoStatement)
{
    // The whole error text is compared here. The numbers in it are SQLite's result codes: 1 is a
    // general error, 18 a value too large, 20 a type mismatch. Broken UNIQUE and NOT NULL rules
    // are worded without a code and answer 409, because the script clashes with data and not with
    // the syntax.
    const struct {
        std::string script;
        int status;
        std::string error;
    } cases[] = {
        {"SELECT ?;", 400,
         "migrations: скрипт «2_bad.sql» не принят базой данных: параметры запроса («?», «:имя») в скрипте не "
         "получают значений"},
        // The runner's own statement, prepared on the connection already.
        {"SELECT 1 AS ok FROM applied_content_migrations WHERE name = ?", 400,
         "migrations: скрипт «2_bad.sql» не принят базой данных: параметры запроса («?», «:имя») в скрипте не "
         "получают значений"},
        {"SELECT :secret_name;", 400,
         "migrations: скрипт «2_bad.sql» не принят базой данных: параметры запроса («?», «:имя») в скрипте не "
         "получают значений"},
        {"INSERT INTO missing_table VALUES (1);", 400, "migrations: скрипт «2_bad.sql» не принят базой данных (код 1)"},
        {"SELECT zeroblob(2000000000);", 400, "migrations: скрипт «2_bad.sql» не принят базой данных (код 18)"},
        {"SELECT 1 LIMIT 'many';", 400, "migrations: скрипт «2_bad.sql» не принят базой данных (код 20)"},
        {"CREATE TABLE once (v UNIQUE); INSERT INTO once VALUES (1); INSERT INTO once VALUES (1);", 409,
         "скрипт «2_bad.sql» не принят базой данных: запись с таким значением уже есть"},
        {"CREATE TABLE needed (v NOT NULL); INSERT INTO needed VALUES (NULL);", 409,
         "скрипт «2_bad.sql» не принят базой данных: не заполнено обязательное значение"},
    };
    // Both callers get the same texts for the same scripts, whichever way their scripts are run.
    for (const httplib::Headers *who : {&manager, &supervisor}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.script);
            // A good script goes first under a lower name, so each case also shows that a later
            // failure takes it back.
            const JsonValue body = JsonValue::object(
                {{"migrations", JsonValue::array({JsonValue::object({{"name", "1_good.sql"}, {"script", "CREATE TABLE good (v);"}}),
                                                  JsonValue::object({{"name", "2_bad.sql"}, {"script", c.script}})})}});
            const HttpTestServer::Result r = call(*who, "POST", "/app-update/content-migrations", body.dump());
            EXPECT_EQ(r.status, c.status) << r.body;
            EXPECT_EQ(r.answer(), JsonValue::object({{"error", c.error}}));
            // Looks for key words of the scripts, the runner's own table and the name of a bound
            // parameter anywhere in the body, not just in the error field.
            for (const char *statement : {"SELECT", "INSERT", "CREATE", "applied_content_migrations", "secret_name"})
                EXPECT_EQ(r.body.find(statement), std::string::npos) << r.body;
            EXPECT_TRUE(server.context().databases().main->rawQuery(
                            QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('good', 'once', 'needed')")).isEmpty());
        }
    }
    // Empty after all rounds, which also kept them independent: had 1_good.sql been recorded once,
    // the later rounds would have skipped it.
    EXPECT_TRUE(server.context().databases().main->rawQuery(
                    QStringLiteral("SELECT name FROM applied_content_migrations")).isEmpty());
}

// A supervisor's scripts work on the database for a bounded time: past it
// the request is refused whole, and the logins and other requests that
// waited for the year's write lock meanwhile go through once it is cut.
TEST_F(AppUpdateRoutesTest, ContentScriptsOfASupervisorRunForABoundedTime)
{
    // A limit of one second keeps the test short. The refusal quotes the limit, so the expected
    // text below has to change along with it.
    ServerProcessHooks hooks;
    hooks.contentScriptsTimeLimit = std::chrono::seconds(1);
    server.context().setProcessHooks(hooks);
    LocalDatabase &main = *server.context().databases().main;
    const auto script = [](const std::string &name, const std::string &sql) {
        return JsonValue::object({{"name", name}, {"script", sql}});
    };
    // The first script writes something that can be undone. The second counts to 100000000 row by
    // row, which outlasts the second it is given.
    const std::string body =
        JsonValue::object(
            {{"migrations",
              JsonValue::array({script("001_early.sql", "CREATE TABLE early (v); INSERT INTO early VALUES (1);"),
                                script("002_long.sql", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                                       "WHERE x < 100000000) SELECT count(*) FROM c;")})}})
            .dump();
    // A connection without patience sees the write lock the run holds.
    const auto probe = SqliteLocalDatabase::open(main.path(), SqliteOpenOptions{});
    // BEGIN IMMEDIATE asks for the write lock straight away, so its failure means that another
    // connection holds it.
    const auto locked = [&] {
        try {
            probe->execute(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (const AppError &) {
            return true;
        }
        // Given back at once, or the probe itself would keep the run from starting to write.
        probe->execute(QStringLiteral("ROLLBACK"));
        return false;
    };

    // The caller's working session and the runner's record are in place
    // before: the only write of the request is then the run itself.
    ASSERT_EQ(call(supervisor, "POST", "/app-update/content-migrations", R"({"migrations":[]})").status, 200);

    // Written by the thread and read by the test only after the join, so it needs no lock.
    HttpTestServer::Result answer;
    std::thread run([&] { answer = call(supervisor, "POST", "/app-update/content-migrations", body); });
    // Kept for later instead of being asserted here: a return from the test before the join would
    // destroy a running thread object, and that ends the whole program.
    const bool sawTheRun = waitFor(locked);
    // Issued while the run holds the lock: they wait for its end.
    const std::string token = server.login(QStringLiteral("plain"), QStringLiteral("pw"));
    // A write to the same database, so it too has to wait for the lock, and it succeeds after the
    // cut.
    const HttpTestServer::Result meta =
        call(manager, "PUT", "/app-update/year-pack-meta", R"({"packVersion":"2025.1"})");
    // The thread has to be finished before its answer is read.
    run.join();
    probe->close();
    EXPECT_TRUE(sawTheRun);
    EXPECT_FALSE(token.empty()) << "the login waited for the cut and went through";
    EXPECT_EQ(meta.status, 200) << meta.body;

    EXPECT_EQ(answer.status, 400) << answer.body;
    EXPECT_EQ(answer.answer(),
              JsonValue::parse(R"({"error":"Скрипт «002_long.sql» отклонён: скрипты содержимого одного запроса )"
                               R"(выполняются не дольше 1 с, запрос не применён"})"));
    // The quick first script had already done its work when the second was cut, and it is undone
    // with it.
    EXPECT_TRUE(main.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'early'")).isEmpty());
    EXPECT_TRUE(main.rawQuery(QStringLiteral("SELECT name FROM applied_content_migrations")).isEmpty());

    // The next request of the same caller runs free of the cut one.
    const HttpTestServer::Result next = call(supervisor, "POST", "/app-update/content-migrations",
                                             JsonValue::object({{"migrations", JsonValue::array({script("001_early.sql", "CREATE TABLE early (v);")})}}).dump());
    // The name 001_early.sql and the table early are both free, as the cut request left neither
    // behind.
    EXPECT_EQ(next.answer(), JsonValue::parse(R"({"applied":["001_early.sql"]})"));
    // The service manager's scripts have no such bound.
    hooks.contentScriptsTimeLimit = std::chrono::milliseconds(1);
    server.context().setProcessHooks(hooks);
    // The limit is down to one millisecond, and counting to 300000 takes longer than that. The
    // script passes because the limit does not apply to the manager.
    const HttpTestServer::Result managers = call(manager, "POST", "/app-update/content-migrations",
                                                 JsonValue::object({{"migrations", JsonValue::array({script(
                                                     "003_manager.sql", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                                                        "SELECT x + 1 FROM c WHERE x < 300000) "
                                                                        "SELECT count(*) FROM c;")})}}).dump());
    EXPECT_EQ(managers.answer(), JsonValue::parse(R"({"applied":["003_manager.sql"]})"));
}

// Whatever one call of a supervisor's SQL costs, his request holds the
// year's database for its bound and a bounded memory only: a call the engine
// never interrupts is cut with the process that runs it, a value beyond the
// engine's bounds is refused, and nothing of the request stays.
TEST_F(AppUpdateRoutesTest, ContentScriptsOfASupervisorAreCutWhateverOneCallCosts)
{
    // In the bounded-time test the engine works row by row and can stop in between. Here a single
    // function call does the work, so the limit has to hold without the engine's help.
    ServerProcessHooks hooks;
    hooks.contentScriptsTimeLimit = std::chrono::seconds(1);
    server.context().setProcessHooks(hooks);
    LocalDatabase &main = *server.context().databases().main;
    // The three ways a costly script ends: cut at the time limit, refused by the engine for a
    // value beyond its length bound, and refused for the memory the request would take.
    const std::string cut = "Скрипт «2_costly.sql» отклонён: скрипты содержимого одного запроса выполняются не дольше "
                            "1 с, запрос не применён";
    const std::string tooLong = "migrations: скрипт «2_costly.sql» не принят базой данных (код 18)";
    const std::string memory = "Скрипт «2_costly.sql» отклонён: скриптам содержимого одного запроса доступно не больше "
                               "256 МБ памяти, запрос не применён";
    // The first case meets 40000 equal characters before the differing b at nearly each of
    // 40000000 places, about 1.6e12 comparisons in one call. In the last, hex doubles 30000000
    // bytes to 60000000, within the bound for one value, but five of them make 300000000 bytes and
    // pass the 256 MB of the request.
    const struct {
        const char *name;
        std::string script;
        std::string error;
    } cases[] = {
        {"one instr over 4e7 characters with a needle of 4e4",
         "SELECT instr(printf('%.*c', 40000000, 'a'), printf('%.*c', 40000, 'a') || 'b');", cut},
        {"a printf of 1e9 characters", "SELECT printf('%.*c', 999999999, 'x');", cut},
        {"statements of 3e8-byte values", "SELECT length(randomblob(3e8)); SELECT length(randomblob(3e8));", tooLong},
        {"three values of 1e9 bytes", "SELECT randomblob(1e9), randomblob(1e9), randomblob(1e9);", tooLong},
        {"five values of 6e7 bytes",
         "SELECT hex(zeroblob(3e7)), hex(zeroblob(3e7)), hex(zeroblob(3e7)), hex(zeroblob(3e7)), hex(zeroblob(3e7));",
         memory},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first script creates a table, so the request holds a write to be undone when the
        // second one is stopped.
        const JsonValue body = JsonValue::object(
            {{"migrations", JsonValue::array({JsonValue::object({{"name", "1_first.sql"}, {"script", "CREATE TABLE first_write (v);"}}),
                                              JsonValue::object({{"name", "2_costly.sql"}, {"script", c.script}})})}});
        const HttpTestServer::Result r = call(supervisor, "POST", "/app-update/content-migrations", body.dump());
        EXPECT_EQ(r.status, 400) << r.body;
        EXPECT_EQ(r.answer(), JsonValue::object({{"error", c.error}}));
        EXPECT_TRUE(main.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'first_write'")).isEmpty());
        EXPECT_TRUE(main.rawQuery(QStringLiteral("SELECT name FROM applied_content_migrations")).isEmpty());
        // The process may have been ended in the middle of its transaction, so the file as a whole
        // is checked and not just the absence of its tables.
        EXPECT_EQ(main.rawQuery(QStringLiteral("PRAGMA integrity_check")).value(0).value(0).toString(), QStringLiteral("ok"));
    }
    // The year takes the next request as if nothing had happened.
    const HttpTestServer::Result next = call(supervisor, "POST", "/app-update/content-migrations",
                                             R"({"migrations":[{"name":"1_first.sql","script":"CREATE TABLE first_write (v);"}]})");
    EXPECT_EQ(next.answer(), JsonValue::parse(R"({"applied":["1_first.sql"]})"));
}

// While a supervisor's costly request runs, his year is his request's alone:
// another request for it is refused at once instead of queueing behind it,
// another year's request runs, and logins and the service manager's writes,
// which wait for the year's write lock, go through once the request is cut.
TEST_F(AppUpdateRoutesTest, ContentScriptsOfASupervisorHoldTheirYearAloneAndBriefly)
{
    // Two seconds, so that the run is still going while the requests below are sent.
    ServerProcessHooks hooks;
    hooks.contentScriptsTimeLimit = std::chrono::seconds(2);
    server.context().setProcessHooks(hooks);
    LocalDatabase &main = *server.context().databases().main;
    server.addUser(QStringLiteral("other"), QStringLiteral("pw"), AppUserType::supervisor);
    const httplib::Headers otherYear = HttpTestServer::bearer(server.login(QStringLiteral("other"), QStringLiteral("pw")));
    // The session decides the year a request works on. From here on this supervisor's requests go
    // to 2024, while the others stay with 2025.
    ASSERT_EQ(call(otherYear, "PATCH", "/session", R"({"year":2024})").status, 200);
    // The caller's working session and the runner's record are in place
    // before: the only write of the costly request is then the run itself.
    ASSERT_EQ(call(supervisor, "POST", "/app-update/content-migrations", R"({"migrations":[]})").status, 200);

    const auto probe = SqliteLocalDatabase::open(main.path(), SqliteOpenOptions{});
    const auto locked = [&] {
        try {
            probe->execute(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (const AppError &) {
            return true;
        }
        // The probe got the lock, so nobody is writing yet; it lets go at once to stay out of the
        // run's way.
        probe->execute(QStringLiteral("ROLLBACK"));
        return false;
    };
    // The costly call of the test before: one instr that does not return for longer than the
    // limit, behind a script that writes first.
    const std::string costly = R"({"migrations":[{"name":"1_first.sql","script":"CREATE TABLE first_write (v);"},
        {"name":"2_costly.sql","script":"SELECT instr(printf('%.*c', 40000000, 'a'), printf('%.*c', 40000, 'a') || 'b');"}]})";
    HttpTestServer::Result answer;
    std::thread run([&] { answer = call(supervisor, "POST", "/app-update/content-migrations", costly); });
    // Its process runs and holds the year's write lock.
    const bool sawTheRun = waitFor([&] { return ContentScriptsProcess::isRunning(main.path()) && locked(); });
    // It has the year's files and its pipes open, nothing else of the server.
    QList<qint64> processes;
    QStringList foreign;
    // The server lives in the test process, so the process it starts for the scripts is a direct
    // child of this one.
    for (const qint64 pid : childProcessesOf(QCoreApplication::applicationPid())) {
        // Other children are passed over; the one that runs scripts is known by the argument on
        // its command line.
        if (!readText(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(ContentScriptsChild::kArgument))
            continue;
        processes << pid;
        // A descriptor is listed as its number, a blank and what it refers to. Numbers 0 to 2 are
        // the standard streams; whatever lies above has to belong to the year's folder. The folder
        // is compared in its canonical form, since the system shows resolved paths.
        for (const QString &fd : openDescriptorsOf(pid))
            if (fd.section(QLatin1Char(' '), 0, 0).toInt() > 2 && !fd.contains(QFileInfo(yearDir()).canonicalFilePath()))
                foreign << fd;
    }

    // Sent while the first request is still at work, for the same year: it has to come back with
    // 409 instead of waiting for its turn.
    const HttpTestServer::Result again = call(supervisor, "POST", "/app-update/content-migrations",
                                              R"({"migrations":[{"name":"3_later.sql","script":"CREATE TABLE later (v);"}]})");
    // Sent at the same moment for another year, where nothing stands in its way.
    const HttpTestServer::Result elsewhere = call(otherYear, "POST", "/app-update/content-migrations",
                                                  R"({"migrations":[{"name":"1_other.sql","script":"CREATE TABLE other_year (v);"}]})");
    const std::string token = server.login(QStringLiteral("plain"), QStringLiteral("pw"));
    const HttpTestServer::Result meta = call(manager, "PUT", "/app-update/year-pack-meta", R"({"packVersion":"2025.1"})");
    // The answers are judged after this point, so a failed check cannot leave the thread running.
    run.join();
    probe->close();

    EXPECT_TRUE(sawTheRun);
    EXPECT_EQ(processes.size(), 1);
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(again.status, 409) << again.body;
    EXPECT_EQ(again.answer(), JsonValue::parse(R"({"error":"Скрипты содержимого этого года уже выполняются по другому )"
                                               R"(запросу; повторите запрос, когда он закончится"})"));
    EXPECT_EQ(elsewhere.answer(), JsonValue::parse(R"({"applied":["1_other.sql"]})")) << elsewhere.body;
    EXPECT_FALSE(token.empty()) << "the login waited for the cut and went through";
    EXPECT_EQ(meta.status, 200) << meta.body;
    EXPECT_EQ(answer.status, 400) << answer.body;
    EXPECT_EQ(answer.answer(), JsonValue::parse(R"({"error":"Скрипт «2_costly.sql» отклонён: скрипты содержимого )"
                                                R"(одного запроса выполняются не дольше 2 с, запрос не применён"})"));
    // later would be here if the request answered with 409 had been kept and run afterwards;
    // first_write belongs to the request that was cut.
    EXPECT_TRUE(main.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('first_write', 'later')")).isEmpty());
    EXPECT_EQ(main.rawQuery(QStringLiteral("PRAGMA integrity_check")).value(0).value(0).toString(), QStringLiteral("ok"));
    // The server's main connection used above belongs to 2025, so the other year's file is opened
    // directly to see its table.
    const auto other = SqliteLocalDatabase::open(server.appRoot() + QStringLiteral("/database/2024/main.db"), SqliteOpenOptions{});
    EXPECT_EQ(other->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'other_year'")).size(), 1);
    other->close();
    // The year is free again once the cut request has ended.
    EXPECT_EQ(call(supervisor, "POST", "/app-update/content-migrations",
                   R"({"migrations":[{"name":"3_later.sql","script":"CREATE TABLE later (v);"}]})")
                  .answer(),
              JsonValue::parse(R"({"applied":["3_later.sql"]})"));
}

// Of the five entries two are written. The ones with empty content, an empty path or null content
// are left out without an error and do not count. Folders on the way, such as indicators/sub, are
// made as needed.
TEST_F(AppUpdateRoutesTest, YearFilesLandInTheCallersYearDirectory)
{
    // The doubled backslash is JSON's way of writing one, so the server gets forms\a.docx and is
    // expected to treat it as forms/a.docx.
    const std::string body = R"({"files":[
        {"relativePath":"forms\\a.docx","contentBase64":")" + QByteArray("docx bytes").toBase64().toStdString() + R"("},
        {"relativePath":"indicators/sub/b.stt","contentBase64":")" + QByteArray("stt").toBase64().toStdString() + R"("},
        {"relativePath":"forms/empty.docx","contentBase64":""},
        {"relativePath":"","contentBase64":"eA=="},
        {"relativePath":"forms/null.docx","contentBase64":null}]})";
    const HttpTestServer::Result r = call(supervisor, "POST", "/app-update/year-files", body);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"written":2})"));
    EXPECT_EQ(readText(yearDir() + QStringLiteral("/forms/a.docx")), QByteArray("docx bytes"));
    EXPECT_EQ(readText(yearDir() + QStringLiteral("/indicators/sub/b.stt")), QByteArray("stt"));
    EXPECT_FALSE(QFile::exists(yearDir() + QStringLiteral("/forms/empty.docx")));
    // Rewriting a file replaces it whole and leaves no temporary file beside it.
    call(supervisor, "POST", "/app-update/year-files",
         R"({"files":[{"relativePath":"forms/a.docx","contentBase64":"eA=="}]})");
    EXPECT_EQ(readText(yearDir() + QStringLiteral("/forms/a.docx")), QByteArray("x"));
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed. The
    // single name also shows that null.docx was not created.
    EXPECT_EQ(QDir(yearDir() + QStringLiteral("/forms")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("a.docx")});
}

TEST_F(AppUpdateRoutesTest, YearFilesRefuseWhatLeavesTheYearDirectory)
{
    // Outside the year folder, reached through a link inside it.
    const QString outside = server.appRoot() + QStringLiteral("/outside");
    // The folder behind the link exists, so the refusal of forms/linked/x.txt cannot come from a
    // missing target.
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(yearDir() + QStringLiteral("/forms")));
    ASSERT_TRUE(QFile::link(outside, yearDir() + QStringLiteral("/forms/linked")));

    // The paths go through two layers of escaping. "forms\\\\..\\\\..\\\\x" in the source is
    // forms\\..\\..\\x in the JSON and forms\..\..\x for the server, which shows it as
    // forms/../../x. The last two entries show that forms has to be a whole folder name with
    // something below it.
    const struct {
        std::string path;
        std::string shown; // after "\" became "/"
    } cases[] = {
        {"../x", "../x"},        {"C:/x", "C:/x"},     {"c:x", "c:x"},
        {"/etc/x", "/etc/x"},    {"a..b.txt", "a..b.txt"}, {"forms\\\\..\\\\..\\\\x", "forms/../../x"},
        {"\\\\\\\\host\\\\share", "//host/share"}, {"forms/linked/x.txt", "forms/linked/x.txt"},
        // Only templates and indicator files: never the year's databases or anything else.
        {"main.db", "main.db"}, {"data0.db", "data0.db"}, {"forms", "forms"}, {"formsx/a", "formsx/a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // The bad entry stands between two good ones, so the test notices both a write before the
        // refusal and one that carries on after it.
        const std::string body = R"({"files":[{"relativePath":"forms/ok.txt","contentBase64":"eA=="},
                                              {"relativePath":")" + c.path + R"(","contentBase64":"eA=="},
                                              {"relativePath":"forms/later.txt","contentBase64":"eA=="}]})";
        const HttpTestServer::Result r = call(supervisor, "POST", "/app-update/year-files", body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.answer()["error"], "Invalid relativePath: " + c.shown);
        EXPECT_FALSE(QFile::exists(yearDir() + QStringLiteral("/forms/ok.txt"))) << "a refused batch writes nothing";
        EXPECT_FALSE(QFile::exists(yearDir() + QStringLiteral("/forms/later.txt")));
    }
    // Checked after all the cases, as the link inside forms was there throughout.
    EXPECT_TRUE(QDir(outside).isEmpty());

    // Bodies refused for their form. A list of the wrong type and a missing one get the same
    // error, and content that is not Base64 is reported with the path it was sent for.
    const struct {
        const char *name;
        std::string body;
        const char *error;
    } malformed[] = {
        {"files not a list", R"({"files":{"a":1}})", "files is required"},
        {"no files", R"({})", "files is required"},
        {"not base64", R"({"files":[{"relativePath":"forms/x.txt","contentBase64":"***"}]})",
         "contentBase64: не Base64: forms/x.txt"},
        {"not an object", R"(["x"])", "JSON body must be an object"},
    };
    for (const auto &c : malformed) {
        SCOPED_TRACE(c.name);
        const HttpTestServer::Result r = call(supervisor, "POST", "/app-update/year-files", c.body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.answer()["error"], c.error);
    }
}

// A link inside the year folder carries no write out of it, whether it
// names a folder on the way or the target file itself; a set of files is
// written whole or not at all, and what the server says names no path of
// its own disk.
TEST_F(AppUpdateRoutesTest, YearFilesAreWrittenWholeAndNeverThroughALink)
{
    // Beside the server's root, not within it, so a write through a link would leave the root
    // altogether.
    const QString outsideFile = server.appRoot() + QStringLiteral("/../outside_year_file.txt");
    writeText(outsideFile, "kept");
    const QString outsideFolder = server.appRoot() + QStringLiteral("/../outside_year_folder");
    ASSERT_TRUE(QDir().mkpath(outsideFolder));
    ASSERT_TRUE(QDir().mkpath(yearDir() + QStringLiteral("/forms")));
    ASSERT_TRUE(QFile::link(outsideFile, yearDir() + QStringLiteral("/forms/lf")));
    ASSERT_TRUE(QFile::link(outsideFolder, yearDir() + QStringLiteral("/forms/ld")));
    // Points to another folder of the same year, not outside. It is refused below all the same: a
    // linked top folder is not followed even when its target would be allowed.
    ASSERT_TRUE(QFile::link(yearDir() + QStringLiteral("/forms"), yearDir() + QStringLiteral("/indicators")));
    writeText(yearDir() + QStringLiteral("/forms/blocker"), "a file where a folder is asked for");
    writeText(yearDir() + QStringLiteral("/forms/old.docx"), "old");
    // The default content decodes to the text that the last check of this test finds in old.docx.
    const auto entry = [](const std::string &path, const std::string &content = "ZXZpbA==") {
        return JsonValue::object({{"relativePath", path}, {"contentBase64", content}});
    };
    // Puts the two good files before the items of the case. The first item of its own therefore
    // has index 2, which is why the errors below speak of files[2].
    const auto body = [&](std::vector<JsonValue> items) {
        // Every case begins with two good files: one new, one replacing.
        items.insert(items.begin(), {entry("forms/new.docx"), entry("forms/old.docx")});
        JsonValue files = JsonValue::array();
        for (const JsonValue &item : items)
            files.push_back(item);
        return JsonValue::object({{"files", files}}).dump();
    };
    // Faults that lie in the request answer 400. The blocker answers 500, since there the request
    // is well formed and the disk stands against it. The two cases of a file that would also be a
    // folder cover both orders in which the entries can come.
    const struct {
        const char *name;
        std::string body;
        int status;
        std::string error;
    } cases[] = {
        {"a link to a file outside", body({entry("forms/lf")}), 400, "Invalid relativePath: forms/lf"},
        {"a link to a folder outside", body({entry("forms/ld/x.txt")}), 400, "Invalid relativePath: forms/ld/x.txt"},
        {"a linked top folder", body({entry("indicators/x.stt")}), 400, "Invalid relativePath: indicators/x.stt"},
        {"a file in place of a folder", body({entry("forms/blocker/x.txt")}), 500,
         "Не удалось создать папку forms/blocker: на её месте файл"},
        // The set itself asks for a file and a folder at one path.
        {"a path through a file sent before it", body({entry("forms/x.txt"), entry("forms/x.txt/y.txt")}), 400,
         "Путь forms/x.txt/y.txt проходит через файл forms/x.txt того же набора: файл не может быть папкой"},
        {"a file where a path sent before it needs a folder", body({entry("forms/d/e/y.txt"), entry("forms/d")}), 400,
         "Путь forms/d/e/y.txt проходит через файл forms/d того же набора: файл не может быть папкой"},
        {"a path that is not text", body({JsonValue::object({{"relativePath", 5}, {"contentBase64", "eA=="}})}), 400,
         "files[2].relativePath: ожидается строка"},
        {"content that is not text", body({JsonValue::object({{"relativePath", "forms/x.txt"}, {"contentBase64", 5}})}), 400,
         "files[2].contentBase64: ожидается строка"},
        {"an entry that is not an object", body({JsonValue(7)}), 400, "files[2]: ожидается объект"},
        {"a bad path after good ones", body({entry("../x")}), 400, "Invalid relativePath: ../x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpTestServer::Result r = call(supervisor, "POST", "/app-update/year-files", c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.answer()["error"], c.error);
        // The errors name paths relative to the year; the server's root must not appear anywhere
        // in the body.
        EXPECT_EQ(r.body.find(server.appRoot().toStdString()), std::string::npos) << r.body;
        // The good files come first in the set, so this file would exist if entries were written
        // one after the other until the bad one.
        EXPECT_FALSE(QFile::exists(yearDir() + QStringLiteral("/forms/new.docx")));
        EXPECT_EQ(readText(yearDir() + QStringLiteral("/forms/old.docx")), QByteArray("old"));
        EXPECT_EQ(readText(outsideFile), QByteArray("kept"));
        EXPECT_TRUE(QDir(outsideFolder).isEmpty());
        // Replacing the link by a plain file would have left the outside file untouched too, so
        // the link itself is checked.
        EXPECT_TRUE(QFileInfo(yearDir() + QStringLiteral("/forms/lf")).isSymLink());
        // The four entries are lf, ld, blocker and old.docx. The System flag is there so that
        // links without a target would be listed as well.
        EXPECT_EQ(QDir(yearDir() + QStringLiteral("/forms")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(), 4)
            << "no temporary file is left";
    }

    // A request far beyond a pack's batches is refused before it is read.
    JsonValue many = JsonValue::array();
    // 62000 entries against a bound of 1000, each well formed and with a path of its own, so their
    // number is the one thing to refuse.
    for (int i = 0; i < 62000; ++i)
        many.push_back(entry("forms/m" + std::to_string(i) + ".txt", "eA=="));
    const HttpTestServer::Result r = call(supervisor, "POST", "/app-update/year-files",
                                          JsonValue::object({{"files", many}}).dump());
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.answer()["error"], "files: не больше 1000 файлов в одном запросе");
    EXPECT_FALSE(QFile::exists(yearDir() + QStringLiteral("/forms/m0.txt")));

    // The good files alone go in.
    const HttpTestServer::Result ok = call(supervisor, "POST", "/app-update/year-files", body({}));
    EXPECT_EQ(ok.answer(), JsonValue::parse(R"({"written":2})"));
    // The same two files that took part in each refused set are accepted by themselves, and the
    // existing one is replaced.
    EXPECT_EQ(readText(yearDir() + QStringLiteral("/forms/old.docx")), QByteArray("evil"));
}

// The stored versions start out as an empty object. A blank version and a broken body are refused,
// and what is then stored comes back unchanged, form versions included.
TEST_F(AppUpdateRoutesTest, YearPackMetaIsKeptInTheCallersMainDatabase)
{
    EXPECT_EQ(call(user, "GET", "/app-update/year-pack-meta").answer(), JsonValue::object());
    HttpTestServer::Result r = call(supervisor, "PUT", "/app-update/year-pack-meta", R"({"packVersion":"   "})");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"error":"packVersion is required"})"));
    EXPECT_EQ(call(supervisor, "PUT", "/app-update/year-pack-meta", "{broken").status, 400);

    r = call(supervisor, "PUT", "/app-update/year-pack-meta",
             R"({"packVersion":"2025.3","controlsVersion":"7","formVersions":{"Ф12":"3","Ф30":"1"}})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.answer(), JsonValue::parse(R"({"ok":true})"));
    // Read by the plain user: storing is for the supervisor and the manager, reading is open to
    // him too.
    EXPECT_EQ(call(user, "GET", "/app-update/year-pack-meta").answer(),
              JsonValue::parse(R"({"packVersion":"2025.3","controlsVersion":"7","formVersions":{"Ф12":"3","Ф30":"1"}})"));
}

// The upload through the program's own applier and its real apply script:
// the server publishes what it received for its clients, and once the
// process has ended the script installs it and starts the server again.
TEST_F(AppUpdateRoutesTest, UploadedPackageIsInstalledAndTheServerStartsAgain)
{
    // Here the server's root is also the folder of the program, so the package is installed over
    // files the test can read.
    const QString root = server.appRoot();
    const QString exe = root + QStringLiteral("/orvanta");
    writeExecutable(exe, programScript("old"));
    const QString zipFile = root + QStringLiteral("/../upload.zip");
    // The program gets the mode 0755 in the zip, as it has to be executable once unpacked. The
    // library is a file the old program did not have.
    writeZip(zipFile, {{"orvanta", programScript("new"), 0755}, {"lib/new.so", "new library"}});
    const QByteArray zip = readText(zipFile);
    // The bytes are in memory by now. With the file gone, a copy found later can come only from
    // the upload.
    QFile::remove(zipFile);

    // Takes the place of the running program and is shared by both hooks: the installer works with
    // it, and the end hook later ends it.
    auto fake = std::make_shared<FakeRunningProgram>();
    ServerProcessHooks hooks;
    hooks.executablePath = exe;
    hooks.installProgramPackage = [root, fake](const QString &executable, const QString &from, const QString &target,
                                               const QByteArray &package) {
        // Built for each call from the root and the shared program; an error thrown by the applier
        // passes through the hook to the route.
        const UpdatePaths paths(root);
        ProgramPackageApplier(paths, std::make_shared<ProgramUpdateService>(paths, fake))
            .applyBytesAndScheduleRestart(executable, from, target, package);
    };
    // The stand-in program is a process of this thread.
    hooks.endProcess = [fake](int code) {
        // Queued to the application object, so the end is carried out on the test's thread when it
        // handles its events again, after the request has been answered.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [fake, code] { fake->endProcess(code); },
                                  Qt::QueuedConnection);
    };
    server.context().setProcessHooks(hooks);

    const HttpTestServer::Result r = apply(manager, zip.toStdString(), "1.5.0");
    ASSERT_EQ(r.status, 200) << r.body;
    // The upload is kept under a name made from its version, byte for byte as it was sent.
    EXPECT_EQ(readText(root + QStringLiteral("/updates/download/program_1.5.0.zip")), zip);
    // Published for the clients; until the restart the routes answer 503.
    EXPECT_EQ(readText(distributed(QStringLiteral("program.zip"))), zip);
    EXPECT_EQ(readText(distributed(QStringLiteral("program.version"))), QByteArray("1.5.0"));
    EXPECT_EQ(call(user, "GET", "/app-update/program/status").status, 503);

    // The file appears when the program has been started again, so waiting for it covers the end
    // of the process, the script and the new start. If it does not come, the log of the script is
    // printed.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(root + QStringLiteral("/restarted.txt")); }))
        << readText(root + QStringLiteral("/updates/state/last_apply.log")).toStdString();
    // Ended exactly once and with code 0.
    EXPECT_EQ(fake->endedWith, std::vector<int>{0});
    // The word new shows that the program from the package was started and not the old one, and
    // the second line is the argument it was started with.
    EXPECT_EQ(QString::fromUtf8(readText(root + QStringLiteral("/restarted.txt"))).split('\n', Qt::SkipEmptyParts),
              (QStringList{"new", "[--serv]"}));
    EXPECT_EQ(readText(root + QStringLiteral("/lib/new.so")), QByteArray("new library"));

    // The server that starts again publishes the package to its clients.
    server.context().setProgramUpdateRestartPending(false);
    // The flag was cleared by hand because this server object lives on through the update. With
    // the flag gone the route answers again and finds the published version.
    EXPECT_EQ(call(user, "GET", "/app-update/program/status").answer()["packagedVersion"], "1.5.0");
}

// A package is bounded before the server keeps, publishes or unpacks any of
// it: the real applier refuses it with a format failure and the server keeps
// running on its old program.
TEST_F(AppUpdateRoutesTest, OversizedPackagesAreRefusedBeforeAnythingIsWritten)
{
    // The program in the root is a real file with known content, so the test can tell at the end
    // whether a refused package touched it.
    const QString root = server.appRoot();
    const QString exe = root + QStringLiteral("/orvanta");
    writeExecutable(exe, programScript("old"));
    auto fake = std::make_shared<FakeRunningProgram>();
    ServerProcessHooks hooks;
    hooks.executablePath = exe;
    // The real applier works here, since the bounds under test are its own.
    hooks.installProgramPackage = [root, fake](const QString &executable, const QString &from, const QString &target,
                                               const QByteArray &package) {
        const UpdatePaths paths(root);
        ProgramPackageApplier(paths, std::make_shared<ProgramUpdateService>(paths, fake))
            .applyBytesAndScheduleRestart(executable, from, target, package);
    };
    // Back to the recorder: no refused package may end the process, and the last check of the test
    // reads the code it would have noted.
    hooks.endProcess = [code = exitCode](int c) { code->store(c); };
    server.context().setProcessHooks(hooks);

    // Each entry brings its own files for the zip and the beginning of the refusal expected for
    // it.
    for (const OversizedPackage &bomb : oversizedPackages()) {
        SCOPED_TRACE(bomb.name);
        const QString zipFile = root + QStringLiteral("/../bomb.zip");
        writeZip(zipFile, bomb.entries);
        const QByteArray zip = readText(zipFile);
        // Removed before the upload, so the next round writes a new archive and does not add to
        // this one.
        QFile::remove(zipFile);

        const HttpTestServer::Result r = apply(manager, zip.toStdString(), "1.5.0");
        EXPECT_EQ(r.status, 400) << r.body;
        // Just the beginning is compared, as the rest of the text may differ from package to
        // package.
        EXPECT_EQ(QString::fromStdString(r.answer()["error"].get<std::string>()).startsWith(bomb.refusal), true) << r.body;
        EXPECT_FALSE(server.context().programUpdateRestartPending());
        // This and the next three checks follow the steps of an accepted package: published for
        // clients, kept as a download, unpacked, and the old program backed up. None of them may
        // have left a trace.
        EXPECT_FALSE(QFile::exists(distributed(QStringLiteral("program.zip"))));
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/updates/download")));
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/updates/staging")));
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/backups/program")));
        EXPECT_EQ(readText(exe), programScript("old"));
        EXPECT_TRUE(fake->started.empty());
        // The server goes on answering, which it would not do with a restart pending.
        EXPECT_EQ(call(user, "GET", "/session").status, 200);
    }
    EXPECT_EQ(exitCode->load(), -1);
}
