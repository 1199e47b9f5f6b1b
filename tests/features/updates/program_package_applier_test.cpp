/*
 * Drives ProgramPackageApplier from a received package to the restarted program, with the fake
 * process control standing between it and the system. A run checks the version and the package,
 * publishes and unpacks the package, records the pending version and starts the apply script. The
 * desktop's call then waits for the script's log and ends the program, while the server's call
 * returns at once. Failure tests check what is left behind, above all that no version stays
 * pending. One test uses the real process control alone.
 */
#include "core/utils/app_error.h"
#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/program_apply_reconciliation.h"
#include "features/updates/data/program_package_applier.h"
#include "program_apply_fixture.h"
#include "shared/data/json_support.h"

#include <unistd.h>

namespace {

class ProgramPackageApplierTest : public ::testing::Test {
protected:
    ProgramPackageApplierTest()
    {
        // The label in restarted.txt later tells which executable was started.
        writeExecutable(exe, programScript("old"));
        writeText(root + "/orvanta.config.json", "settings");
        // The entries lie at the top of the archive, without a wrapping folder, so here the
        // staging folder itself holds the content.
        writeZip(zip, {{"orvanta", programScript("new"), 0755}, {"lib/new.so", "new library"}});
    }

    std::optional<QString> pending() const { return PersistedUpdateState::load(paths).pendingTargetProgramVersion; }
    bool restarted() const
    {
        // This waits for the file and does not just look once. Call it before restartedWith(),
        // which reads the file straight away.
        return waitFor([&] { return QFile::exists(root + "/restarted.txt"); });
    }
    QStringList restartedWith() const
    {
        return QString::fromUtf8(readText(root + "/restarted.txt")).split('\n', Qt::SkipEmptyParts);
    }

    // Later members are built from earlier ones: root, exe and zip from dir, paths from root, and
    // applier from paths and fake. Moving one above its source would read an object not yet
    // constructed.
    QTemporaryDir dir;
    QString root = dir.filePath(hostileFolderName());
    QString exe = root + "/orvanta";
    QString zip = dir.filePath("received/package.zip");
    UpdatePaths paths{root};
    std::shared_ptr<FakeRunningProgram> fake = std::make_shared<FakeRunningProgram>();
    // The applier reaches the fake through its service, so starts, stops and the final end are all
    // recorded in the one object the tests inspect.
    ProgramPackageApplier applier{paths, std::make_shared<ProgramUpdateService>(paths, fake)};
};

} // namespace

TEST_F(ProgramPackageApplierTest, TheDesktopEndsOnceTheScriptRunsAndTheNextStartConfirms)
{
    // The version is passed with spaces around it. The published version file and the pending
    // version below both hold the trimmed "1.5.0".
    applier.applyZipAndScheduleRestart(exe, true, "1.4.0", " 1.5.0 ", zip);
    // Only the end of the (fake) program lets the call return.
    EXPECT_EQ(fake->endedWith, std::vector<int>{0});
    EXPECT_TRUE(readText(paths.lastApplyLogPath()).contains("wait pid="));
    EXPECT_EQ(readText(paths.distributedProgramZipPath()), readText(zip));
    EXPECT_EQ(readText(paths.distributedProgramVersionPath()), "1.5.0");
    const QStringList backups = QDir(root + "/backups/program").entryList({"*_update.zip"}, QDir::Files);
    EXPECT_EQ(backups.size(), 1);

    ASSERT_TRUE(restarted()) << readText(paths.lastApplyLogPath()).toStdString();
    EXPECT_EQ(restartedWith(), QStringList{"new"});
    EXPECT_EQ(readText(root + "/lib/new.so"), "new library");
    EXPECT_EQ(readText(root + "/orvanta.config.json"), "settings");
    // The version stays pending after the copy has succeeded; only the reconciliation at the next
    // start turns it into the installed version.
    EXPECT_EQ(pending(), QStringLiteral("1.5.0"));

    const ProgramApplyStartupResult startup = reconcileProgramApplyOnStartup(root, "1.5.0");
    EXPECT_TRUE(startup.ok);
    EXPECT_EQ(PersistedUpdateState::load(paths).lastInstalledProgramManifestVersion, QStringLiteral("1.5.0"));
    EXPECT_EQ(pending(), std::nullopt);
}

TEST_F(ProgramPackageApplierTest, AScriptThatDoesNotStartInTimeCancelsTheUpdate)
{
    // No script runs, so its log does not appear and the wait must time out. The fake returns
    // 999999999 as the id of the start.
    fake->launch = false;
    applier.setApplyLogTimeout(std::chrono::milliseconds(300));
    try {
        applier.applyZipAndScheduleRestart(exe, true, "1.4.0", "1.5.0", zip);
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "Apply-скрипт не стартовал за 15 с (нет " + paths.lastApplyLogPath()
                                   + "). Обновление отменено, процесс не завершался. Повторите установку.");
    }
    // The program keeps running after a failed start: it is neither asked to end nor killed.
    EXPECT_TRUE(fake->endedWith.empty());
    EXPECT_EQ(fake->program.state(), QProcess::Running);
    // The id returned by the start is the one handed to stopDetached.
    EXPECT_EQ(fake->stopped, std::vector<qint64>{999999999});
    // A script starting late finds the cancellation before it acts.
    EXPECT_TRUE(QFile::exists(paths.applyCancelPath()));
    EXPECT_EQ(pending(), std::nullopt);
}

TEST(SystemProgramProcessControlTest, ADetachedStartOutlivesItsStarterAndCanBeStopped)
{
    const auto control = SystemProgramProcessControl::shared();
    const qint64 pid = control->startDetached("sleep", {"600"});
    ASSERT_GT(pid, 0);
    // Not a child of this process, and in a session of its own.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray line = stat.readAll();
    // The program name in /proc stat is in parentheses and may itself contain spaces or brackets,
    // so the fields are counted from the last ')'. From "4242 (sleep) S 1 4242" the rest is "S 1
    // 4242", where field 0 is the state and field 1 the parent.
    const qint64 parent = line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
    EXPECT_NE(parent, qint64(::getpid()));
    // Signals sent to this process's group or session must not reach the detached one, so both ids
    // have to differ.
    EXPECT_NE(::getpgid(pid_t(pid)), ::getpgid(0));
    EXPECT_NE(::getsid(pid_t(pid)), ::getsid(0));
    EXPECT_FALSE(processEnded(pid));
    control->stopDetached(pid);
    EXPECT_TRUE(waitFor([&] { return processEnded(pid); }));

    // A missing executable is reported by an exception, so callers need not look for a special id.
    EXPECT_THROW(control->startDetached(QDir::temp().filePath("no-such-program-here"), {}), AppError);
}

TEST_F(ProgramPackageApplierTest, AFailedLaunchIsReportedAndLeavesNoPendingVersion)
{
    // The fake throws from startDetached before anything reaches the system, and the applier puts
    // this text in brackets into its own message.
    fake->launchFailure = QStringLiteral("/bin/sh: нет такого файла");
    try {
        applier.applyZipAndScheduleRestart(exe, true, "1.4.0", "1.5.0", zip);
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "Не удалось запустить apply-скрипт (/bin/sh: нет такого файла)");
    }
    // The script was already written when the launch failed, and it stays on disk. The pending
    // version is what must not remain, or the next start would report an update that was not run.
    EXPECT_TRUE(QFile::exists(paths.applyScriptPath()));
    EXPECT_EQ(pending(), std::nullopt);
    EXPECT_TRUE(fake->endedWith.empty());
}

TEST_F(ProgramPackageApplierTest, VersionsThatAreNoSingleFileNameAreRefusedBeforeAnythingIsWritten)
{
    // The version becomes part of file and folder names, such as program_1.5.0.zip. The list
    // covers blank text, the dot folders, both separators, a drive prefix, a line break and a
    // wildcard.
    for (const QString version : {"", "  ", ".", "..", "../x", "a/b", "a\\b", "c:", "1.5\n0", "v*"}) {
        SCOPED_TRACE(version.toStdString());
        try {
            applier.applyZipAndScheduleRestart(exe, false, "1.4.0", version, zip);
            ADD_FAILURE() << "accepted";
        } catch (const AppError &e) {
            EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
        }
        // The server's call takes bytes instead of a path and must refuse the same versions.
        EXPECT_THROW(applier.applyBytesAndScheduleRestart(exe, "1.4.0", version, readText(zip)), AppError);
        // The update folder itself must not exist, which shows that the refusal comes before the
        // first write. The next check looks beside the program folder, where "../x" could lead.
        EXPECT_FALSE(QFileInfo::exists(paths.root()));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("x")));
    }
    EXPECT_TRUE(fake->started.empty());
}

TEST_F(ProgramPackageApplierTest, TheSameVersionAppliedAgainStartsFromAnEmptyStagingFolder)
{
    fake->launch = false;
    applier.applyZipAndScheduleRestart(exe, false, "1.4.0", "1.5.0", zip);
    const QString staging = paths.stagingProgramVersion("1.5.0");
    EXPECT_TRUE(QFile::exists(staging + "/lib/new.so"));
    // The second package has no lib/new.so. If staging were unpacked over, the old file would
    // still be there and would be installed with the new version.
    writeZip(zip, {{"orvanta", programScript("newer"), 0755}, {"other.txt", "other"}});
    applier.applyZipAndScheduleRestart(exe, false, "1.4.0", "1.5.0", zip);
    EXPECT_FALSE(QFile::exists(staging + "/lib/new.so"));
    EXPECT_EQ(readText(staging + "/other.txt"), "other");
    // The executable keeps its execute bit through the unpacking.
    EXPECT_TRUE(QFileInfo(staging + "/orvanta").isExecutable());
    // other.txt is packed with the default mode 0644, so execute bits follow the archive and are
    // not given to each file.
    EXPECT_FALSE(QFileInfo(staging + "/other.txt").isExecutable());
    EXPECT_EQ(fake->started.size(), 2u);
    EXPECT_TRUE(fake->endedWith.empty());
}

TEST_F(ProgramPackageApplierTest, TheServerKeepsTheBytesAndIsStartedAgainAsTheServer)
{
    const QByteArray bytes = readText(zip);
    // Unlike the desktop's call, this one takes no restart flag; the script it writes carries
    // --serv.
    applier.applyBytesAndScheduleRestart(exe, "1.4.0", "1.5.0", bytes);
    // Returned without ending anything: the server's route ends the process.
    EXPECT_TRUE(fake->endedWith.empty());
    EXPECT_EQ(readText(paths.downloadDir() + "/program_1.5.0.zip"), bytes);
    EXPECT_EQ(readText(paths.distributedProgramZipPath()), bytes);
    EXPECT_TRUE(readText(paths.applyScriptPath()).contains("\nset -- '--serv'\n"));
    EXPECT_EQ(pending(), QStringLiteral("1.5.0"));

    // The call returned without waiting for the script, so the test waits for its log before
    // ending the process.
    ASSERT_TRUE(waitFor([&] { return readText(paths.lastApplyLogPath()).contains("wait pid="); }));
    // end() kills the process without recording an exit code, as an end that did not come from the
    // applier.
    fake->end();
    ASSERT_TRUE(restarted()) << readText(paths.lastApplyLogPath()).toStdString();
    EXPECT_EQ(restartedWith(), (QStringList{"new", "[--serv]"}));
    // The received package went with the rest of the temporary folders.
    EXPECT_FALSE(QFileInfo::exists(paths.downloadDir()));
}

TEST_F(ProgramPackageApplierTest, ThePublishedPackageCanBeInstalledAgainAndAMissingOneChangesNothing)
{
    fake->launch = false;
    EXPECT_THROW(applier.applyZipAndScheduleRestart(exe, false, "1.4.0", "1.5.0", dir.filePath("missing.zip")),
                 AppError);
    // A missing archive is noticed before the update folder is created.
    EXPECT_FALSE(QFileInfo::exists(paths.root()));

    applier.applyZipAndScheduleRestart(exe, false, "1.4.0", "1.5.0", zip);
    const QByteArray published = readText(paths.distributedProgramZipPath());
    // The source is the published file itself. Publishing must not empty or remove it while
    // replacing it with its own content: the bytes stay the same and only the version beside them
    // changes.
    applier.applyZipAndScheduleRestart(exe, false, "1.4.0", "1.5.1", paths.distributedProgramZipPath());
    EXPECT_EQ(readText(paths.distributedProgramZipPath()), published);
    EXPECT_EQ(readText(paths.distributedProgramVersionPath()), "1.5.1");
    EXPECT_EQ(pending(), QStringLiteral("1.5.1"));
    EXPECT_TRUE(QFile::exists(paths.stagingProgramVersion("1.5.1") + "/lib/new.so"));
}

// The desktop's road has the same bounds: a package that would fill the
// disk is refused before it is published or unpacked, and nothing runs.
TEST_F(ProgramPackageApplierTest, OversizedPackagesAreRefusedBeforeTheyArePublished)
{
    for (const OversizedPackage &bomb : oversizedPackages()) {
        SCOPED_TRACE(bomb.name);
        // Replaces the fixture's valid package at the same path, so the call differs from a good
        // one only in the archive.
        writeZip(zip, bomb.entries);
        try {
            applier.applyZipAndScheduleRestart(exe, true, "1.4.0", "1.5.0", zip);
            ADD_FAILURE() << "the package must be refused";
        } catch (const AppError &e) {
            // Only the beginning is compared, since the first refusal goes on with the measured
            // ratio. The second has 100001 entries, one above the limit of 100000 named in its
            // message.
            EXPECT_TRUE(e.message().startsWith(bomb.refusal)) << e.message().toStdString();
            EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
        }
        // These checks follow the order of an update: nothing published, nothing unpacked, no
        // pending version, no script started, the program not ended and its executable unchanged.
        EXPECT_FALSE(QFile::exists(paths.distributedProgramZipPath()));
        EXPECT_FALSE(QFileInfo::exists(paths.stagingProgramVersion("1.5.0")));
        EXPECT_EQ(pending(), std::nullopt);
        EXPECT_TRUE(fake->started.empty());
        EXPECT_TRUE(fake->endedWith.empty());
        EXPECT_EQ(readText(exe), programScript("old"));
    }
}
