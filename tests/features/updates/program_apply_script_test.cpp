/*
 * Runs the generated shell script against a temporary installation and checks the files, the log
 * and the result it leaves. InstalledProgram lays out the old program and stages a package; the
 * service then writes and starts the script, which waits for the fake program's process. In most
 * runs a test first sees the wait in the log, then ends the fake, then waits for restarted.txt,
 * which the restarted program writes. Two tests pass the outcome on to startup reconciliation, as
 * the next program start would.
 */
#include "core/utils/app_error.h"
#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/program_apply_reconciliation.h"
#include "features/updates/data/program_update_service.h"
#include "features/updates/data/zip_extract_service.h"
#include "program_apply_fixture.h"
#include "support/json_value.h"

#include <QDirIterator>
#include <QStandardPaths>

namespace {

const QString kTarget = QStringLiteral("1.5.0");

// One installed program in a folder whose path a shell would misread, with
// its package staged as the applier leaves it, and the real apply script
// run against it.
class InstalledProgram {
public:
    // waitTries limits how long the script waits for the old process. Tests that end the process
    // themselves keep the default; the timeout test passes 2.
    explicit InstalledProgram(int waitTries = ProgramUpdateService::kWaitTries)
        : root(QDir(dir.path()).filePath(hostileFolderName(true))), paths(root), exe(root + QStringLiteral("/orvanta")),
          service(paths, fake, waitTries)
    {
        // The script prints its own label when started, so restarted.txt tells whether the old or
        // the new executable ran.
        writeExecutable(exe, programScript("old"));
        // The settings and database also occur in the package with other content, so overwriting
        // either one would show. lib/kept.txt is not in the package and shows that files it does
        // not mention survive.
        writeText(root + "/orvanta.config.json", "settings");
        writeText(root + "/database/main.db", "db");
        writeText(root + "/lib/kept.txt", "kept");
        writeText(root + "/orvanta.log", "log");
    }

    // Unpacks the package into its staging folder; returns the content root.
    QString stage(const std::vector<ZipEntry> &entries)
    {
        const QString zip = dir.filePath(QStringLiteral("package.zip"));
        writeZip(zip, entries);
        const QString staging = paths.stagingProgramVersion(kTarget);
        // The destination comes first, the archive second.
        ZipExtractService().extractZipToDirectory(staging, zip);
        // The entries of package() sit under one "orvanta/" folder, so the content root is that
        // folder inside staging and not the staging folder itself.
        return resolveProgramStagingContentRoot(staging);
    }

    static std::vector<ZipEntry> package()
    {
        // Besides the executable and a new library, the package holds things the script must not
        // install: settings, a database, and a backups folder and a log below docs. The last two
        // check that the exclusions also work deeper in the tree.
        return {{"orvanta/orvanta", programScript("new"), 0755},
                {"orvanta/lib/new.so", "new library"},
                {"orvanta/orvanta.config.json", "packaged settings"},
                {"orvanta/database/main.db", "packaged db"},
                {"orvanta/docs/backups/x.txt", "deep backups folder"},
                {"orvanta/docs/orvanta.log", "packaged log"}};
    }

    // Schedules the script, ends the fake program and waits until the
    // program has been started again; false when it never was.
    bool apply(const QString &contentRoot, const QStringList &restartArguments = {})
    {
        service.scheduleApplyAndRestart(exe, restartArguments, contentRoot, kTarget);
        // The script waits for the program before it touches anything.
        if (!waitFor([&] { return readText(paths.lastApplyLogPath()).contains("wait pid="); }))
            return false;
        // Nothing may be restarted while the old process still runs; this is checked just before
        // it is ended.
        EXPECT_FALSE(QFile::exists(root + "/restarted.txt"));
        fake->end();
        return waitForRestart();
    }
    bool waitForRestart()
    {
        // The started script writes restarted.tmp and then renames it, so once restarted.txt
        // exists its content is complete and can be read at once.
        return waitFor([&] { return QFile::exists(root + "/restarted.txt"); });
    }

    QStringList restarted() const
    {
        // The first element is the label, followed by one bracketed line for each argument:
        // {"new", "[--serv]"} for a new program started with --serv.
        return QString::fromUtf8(readText(root + "/restarted.txt")).split('\n', Qt::SkipEmptyParts);
    }
    JsonValue result() const { return JsonValue::parse(readText(paths.applyResultPath()).toStdString()); }
    QString log() const { return QString::fromUtf8(readText(paths.lastApplyLogPath())); }
    QStringList leftovers() const
    {
        // Collects temporary files of the copy from the whole program folder, hidden ones
        // included. An empty list means the script cleaned up after itself.
        QStringList found;
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (path.endsWith(".orvanta-apply-new") || path.contains(".tmp."))
                found << path;
        }
        return found;
    }

    // The order of these members matters: root uses dir, paths and exe use root, and service takes
    // paths and fake. Destruction runs the other way, so the service and this reference to the
    // fake go before the folder is removed.
    QTemporaryDir dir;
    QString root;
    UpdatePaths paths;
    QString exe;
    std::shared_ptr<FakeRunningProgram> fake = std::make_shared<FakeRunningProgram>();
    ProgramUpdateService service;
};

} // namespace

TEST(ApplyScriptTest, ValuesAreQuotedForTheShell)
{
    // Inside single quotes a shell treats only the quote itself as special. So a'b becomes 'a', an
    // escaped quote, then 'b', while $, backticks and backslashes pass through unchanged. Empty
    // text must still give '' or the argument would vanish.
    const struct {
        QString text;
        QString quoted;
    } cases[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"a'b", "'a'\\''b'"},
        {"''", "''\\'''\\'''"},
        {"$(x) `y` \"z\" \\ ;", "'$(x) `y` \"z\" \\ ;'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProgramUpdateService::shellSingleQuote(c.text), c.quoted) << c.text.toStdString();
}

TEST(ApplyScriptTest, TheHeaderCarriesTheRestartArguments)
{
    // The newlines around the expected text pin a whole script line. A bare "set --" clears the
    // positional parameters, so a restart without arguments gets none.
    const struct {
        QStringList arguments;
        QString line;
    } cases[] = {
        {{}, "\nset --\n"},
        {{"--serv"}, "\nset -- '--serv'\n"},
        {{"a b", "it's"}, "\nset -- 'a b' 'it'\\''s'\n"},
    };
    for (const auto &c : cases) {
        InstalledProgram program;
        // The script is written but not run; the fake only records the start. That is why the
        // program folder itself can serve as the content root below.
        program.fake->launch = false;
        program.service.scheduleApplyAndRestart(program.exe, c.arguments, program.root, kTarget);
        const QString script = QString::fromUtf8(readText(program.paths.applyScriptPath()));
        EXPECT_TRUE(script.startsWith("#!/bin/sh\n"));
        EXPECT_TRUE(script.contains(c.line)) << c.line.toStdString();
        // The process to wait for is fixed in the script when it is written, so the id must be
        // that of the running program.
        EXPECT_TRUE(script.contains(QStringLiteral("\nWaitPid=%1\n").arg(program.fake->processId())));
        // The assertion stops the test before started[0] is read from an empty list.
        ASSERT_EQ(program.fake->started.size(), 1u);
        EXPECT_EQ(program.fake->started[0], (QStringList{"/bin/sh", program.paths.applyScriptPath()}));
    }
}

TEST(ApplyScriptTest, InstallsThePackageAndLeavesTheInstallationsDataAlone)
{
    InstalledProgram program;
    // A package left in the download folder, so that the check for the folder's removal has
    // something to remove.
    writeText(program.paths.downloadDir() + "/program_1.5.0.zip", "zip");
    const QString content = program.stage(InstalledProgram::package());
    ASSERT_TRUE(content.endsWith("/orvanta"));
    // Arguments that a shell would take apart or run.
    const QStringList arguments{"--serv", "a b", "$(touch PWNED3)", "'", "\"x\""};
    ASSERT_TRUE(program.apply(content, arguments)) << program.log().toStdString();

    // The brackets show where each argument begins and ends: "a b" arrives as one argument, and
    // $(touch PWNED3) as text that was not run.
    EXPECT_EQ(program.restarted(), (QStringList{"new", "[--serv]", "[a b]", "[$(touch PWNED3)]", "[']", "[\"x\"]"}));
    const JsonValue result = program.result();
    EXPECT_EQ(result.at("ok"), true);
    EXPECT_EQ(result.at("exitCode"), 0);
    EXPECT_EQ(result.at("version"), "1.5.0");
    EXPECT_EQ(result.at("detail"), "ok");
    EXPECT_TRUE(result.at("atMs").is_number_integer());

    EXPECT_EQ(readText(program.root + "/lib/new.so"), "new library");
    EXPECT_EQ(readText(program.root + "/lib/kept.txt"), "kept");
    EXPECT_EQ(readText(program.root + "/orvanta.config.json"), "settings");
    EXPECT_EQ(readText(program.root + "/database/main.db"), "db");
    EXPECT_EQ(readText(program.root + "/orvanta.log"), "log");
    EXPECT_FALSE(QFile::exists(program.root + "/docs/backups/x.txt"));
    EXPECT_FALSE(QFile::exists(program.root + "/docs/orvanta.log"));
    EXPECT_TRUE(program.leftovers().isEmpty()) << program.leftovers().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(program.paths.downloadDir()));
    EXPECT_FALSE(QFileInfo::exists(program.paths.stagingDir()));
    // PWNED and PWNED2 would come from the folder name, PWNED3 from the arguments. A command run
    // by mistake could create its file in the working directory or in the program folder, so both
    // are checked.
    for (const char *marker : {"PWNED", "PWNED2", "PWNED3"}) {
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(marker))) << marker;
        EXPECT_FALSE(QFile::exists(program.root + "/" + marker)) << marker;
    }
    const QString log = program.log();
    EXPECT_TRUE(log.contains("wait finished n=")) << log.toStdString();
    EXPECT_TRUE(log.contains("copy exit=0")) << log.toStdString();
    // The log joins the arguments with plain spaces, so argument boundaries can be read only from
    // restarted.txt.
    EXPECT_TRUE(log.contains("starting " + program.exe + " --serv a b")) << log.toStdString();

    // The next start of the new version confirms the update.
    writeText(program.paths.stateFilePath(), R"({"pendingTargetProgramVersion": "1.5.0"})");
    const ProgramApplyStartupResult startup = reconcileProgramApplyOnStartup(program.root, "1.5.0");
    EXPECT_TRUE(startup.ok);
    EXPECT_EQ(startup.message, std::nullopt);
    // Confirming the pending version records it as the installed one.
    EXPECT_EQ(PersistedUpdateState::load(program.paths).lastInstalledProgramManifestVersion, kTarget);
    EXPECT_FALSE(QFile::exists(program.paths.applyResultPath()));
}

TEST(ApplyScriptTest, AFailedApplyKeepsTheOldProgramAndIsReportedAtTheNextStart)
{
    const struct {
        const char *name;
        // Runs after the script has logged its wait and before the fake ends. The script therefore
        // meets the damage only once it goes on to the copy.
        std::function<void(InstalledProgram &)> spoil; // after the script was started
        int exitCode;
        std::function<QString(InstalledProgram &)> detail;
    } cases[] = {
        {"a file stands where the package needs a folder",
         [](InstalledProgram &p) {
             // The package contains lib/new.so, so a plain file named lib makes the copy fail
             // partway through the package's tree.
             QDir(p.root + "/lib").removeRecursively();
             writeText(p.root + "/lib", "not a folder");
         },
         8,
         [](InstalledProgram &) { return QStringLiteral("copy failed (exit=8): "); }},
        {"the staging folder is gone",
         [](InstalledProgram &p) { QDir(p.paths.stagingDir()).removeRecursively(); },
         2,
         [](InstalledProgram &p) {
             return QStringLiteral("staging missing: ") + p.paths.stagingProgramVersion(kTarget) + "/orvanta";
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InstalledProgram program;
        const QString content = program.stage(InstalledProgram::package());
        program.service.scheduleApplyAndRestart(program.exe, {"--serv"}, content, kTarget);
        ASSERT_TRUE(waitFor([&] { return program.log().contains("wait pid="); }));
        c.spoil(program);
        program.fake->end();
        ASSERT_TRUE(program.waitForRestart()) << program.log().toStdString();

        // A failed apply still brings the program back: the old one, with the restart arguments it
        // was given.
        EXPECT_EQ(program.restarted(), (QStringList{"old", "[--serv]"}));
        EXPECT_EQ(readText(program.exe), programScript("old"));
        EXPECT_TRUE(program.leftovers().isEmpty()) << program.leftovers().join(' ').toStdString();
        const JsonValue result = program.result();
        EXPECT_EQ(result.at("ok"), false);
        EXPECT_EQ(result.at("exitCode"), c.exitCode);
        // Only the start of the detail is compared, because the copy case goes on with text this
        // test does not fix. The full detail is reused below to build the expected startup
        // message.
        const QString detail = result.at("detail").get<QString>();
        EXPECT_TRUE(detail.startsWith(c.detail(program))) << detail.toStdString();
        EXPECT_TRUE(program.log().contains(QStringLiteral("fail code=%1").arg(c.exitCode)));

        // The old version starts again and reports the failure.
        writeText(program.paths.stateFilePath(), R"({"pendingTargetProgramVersion": "1.5.0"})");
        const ProgramApplyStartupResult startup = reconcileProgramApplyOnStartup(program.root, "1.4.0");
        EXPECT_FALSE(startup.ok);
        // For the copy case the second line begins "ok=false; code=8; copy failed (exit=8): ",
        // which combines the fields of the result file.
        EXPECT_EQ(startup.message, QStringLiteral("Обновление до 1.5.0 не применилось (запущена 1.4.0).\nok=false; code=%1; ")
                                           .arg(c.exitCode)
                                       + detail + "\nЖурнал: " + program.paths.lastApplyLogPath()
                                       + "\nПовторите установку из экрана «Обновления».");
        EXPECT_EQ(PersistedUpdateState::load(program.paths).pendingTargetProgramVersion, std::nullopt);
    }
}

TEST(ApplyScriptTest, AProgramThatDoesNotEndIsStoppedAndTheCopyGoesOn)
{
    // Two tries keep the test short; the log must then report "wait finished n=2".
    InstalledProgram program(2);
    // Read while the process runs, because QProcess returns 0 once it has ended and the log check
    // needs the real id.
    const qint64 pid = program.fake->processId();
    const QString content = program.stage(InstalledProgram::package());
    program.service.scheduleApplyAndRestart(program.exe, {}, content, kTarget);
    // The fake program is never ended by the test.
    ASSERT_TRUE(program.waitForRestart()) << program.log().toStdString();
    EXPECT_EQ(program.restarted(), QStringList{"new"});
    const QString log = program.log();
    EXPECT_TRUE(log.contains("wait finished n=2")) << log.toStdString();
    EXPECT_TRUE(log.contains("pid still alive after wait, forcing stop"));
    EXPECT_TRUE(log.contains(QStringLiteral("timeout stop pid=%1").arg(pid))) << log.toStdString();
    EXPECT_EQ(program.result().at("ok"), true);
    // QProcess may learn of its child's end a little after the script stopped it, so the state is
    // polled.
    EXPECT_TRUE(waitFor([&] { return program.fake->program.state() == QProcess::NotRunning; }));
}

TEST(ApplyScriptTest, AnotherInstanceOfTheProgramIsStoppedBeforeTheCopy)
{
    InstalledProgram program;
    // The installed executable is a real program here, running a second time.
    const QString sleep = QStandardPaths::findExecutable("sleep");
    ASSERT_FALSE(sleep.isEmpty());
    // QFile::copy does not replace an existing file, so the scripted executable has to go first.
    QFile::remove(program.exe);
    ASSERT_TRUE(QFile::copy(sleep, program.exe));
    QProcess second;
    // Starts the installed file itself. A shell script here would run as its interpreter, so the
    // process would not be an image of this file.
    second.start(program.exe, {"600"});
    ASSERT_TRUE(second.waitForStarted());
    // Taken now, because the id is no longer available from QProcess after the script has stopped
    // the process.
    const qint64 secondPid = second.processId();
    const QString content = program.stage(InstalledProgram::package());
    ASSERT_TRUE(program.apply(content)) << program.log().toStdString();
    EXPECT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(program.log().contains(QStringLiteral("pre-copy stop pid=%1").arg(secondPid)))
        << program.log().toStdString();
    EXPECT_EQ(program.restarted(), QStringList{"new"});
}

TEST(ApplyScriptTest, AScriptTheProgramGaveUpOnTouchesNothing)
{
    InstalledProgram program;
    const QString content = program.stage(InstalledProgram::package());
    // The program gave up before the script looked.
    program.fake->beforeStart = [&] { writeText(program.paths.applyCancelPath(), "1"); };
    program.service.scheduleApplyAndRestart(program.exe, {}, content, kTarget);
    ASSERT_TRUE(waitFor([&] { return program.log().contains("cancelled by the program"); }));
    // A cancelled run leaves no result file, so the next start finds no failure to report.
    EXPECT_FALSE(QFile::exists(program.paths.applyResultPath()));
    EXPECT_EQ(readText(program.exe), programScript("old"));
    EXPECT_FALSE(QFile::exists(program.root + "/lib/new.so"));
    EXPECT_FALSE(QFile::exists(program.root + "/restarted.txt"));
    // The script must not stop the program either, since the program carries on after giving up.
    EXPECT_EQ(program.fake->program.state(), QProcess::Running);
}
