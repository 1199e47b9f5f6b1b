/*
 * Runs whole year pack installations against a real session service, real SQLite files and a
 * backup on disk. The fixture builds a year and a pack, and its environment object ties the
 * installer to the program's own stores through callbacks, which single tests replace to provoke
 * failures. An installation is first prepared, which settles the manifest and the data risk, and
 * then carried out, with the versions recorded last. The tests compare snapshots of the year to
 * show that a failure or a killed process leads back to the state before it. The open database
 * pair is shared state: suspending the year replaces it, so it has to be looked up again after
 * that.
 */
#include "core/utils/legacy_text.h"
#include "features/form_controls/data/controls_ovt_file_importer.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/domain/controls_ovt_codec.h"
#include "features/report_forms/data/local_form_frs_import_service.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/year_pack_install_marker.h"
#include "features/updates/data/year_pack_installer.h"
#include "shared/services/database/year_database_session_service.h"
#include "support/fixture_year.h"
#include "support/test_files.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A report year of the real session service with a pack beside it; the
// installation runs on the program's own stores and suspensions.
class YearPackInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _storage = _root.filePath(QStringLiteral("db"));
        _yearDir = _storage + QStringLiteral("/2025");
        {
            // The fixture is needed only to create the files. It is closed before the session
            // opens the same databases.
            FixtureYear fixture = FixtureYear::create(_yearDir, 2025);
            _ids = fixture.ids();
            fixture.close();
        }
        _config.year = 2025;
        _config.databases = {{QStringLiteral("Основная база"), _storage}};
        _config.activeDatabasePath = _storage;
        _pair = _session.openYearDatabasesForConfig(_config);
        _packDir = _root.filePath(QStringLiteral("pack"));
    }
    void TearDown() override
    {
        // Either pointer can be null here, for example when set-up stopped before the databases
        // were opened.
        if (_pair.main)
            _pair.main->close();
        if (_pair.userFormData)
            _pair.userFormData->close();
    }

    // Made anew for each call, because a suspension replaces _pair and a repository kept from
    // before would still hold the closed database.
    LocalReportFormsRepository forms() { return LocalReportFormsRepository(_pair.main, _root.path()); }

    // Ф11 without its last table: a structure that needs a wipe of entered data.
    void writePackForms()
    {
        FrsFormData form = forms().exportForm(_ids.formF11);
        form.tables.removeLast();
        form.title = QStringLiteral("Форма из пакета");
        // Form and control files are written as Windows-1251 bytes, so the Cyrillic text has to be
        // encoded before it is stored.
        writeText(_packDir + QStringLiteral("/forms/Ф11/Ф11.frs"), encodeCp1251Bytes(FrsFileService().buildFileContent(form)));
        writeText(_packDir + QStringLiteral("/forms/Ф11/Forms/ф11.docx"), "template");
        LocalFormControlsRepository controls(*_pair.main);
        // Exports the year's own controls for Ф11, so the pack's controls file is one the real
        // importer can read.
        writeText(_packDir + QStringLiteral("/controls/a.ovt"),
                  encodeCp1251Bytes(ControlsOvtCodec::encode(controls.loadAllControlsForForm(QStringLiteral("Ф11")))));
        writeText(_packDir + QStringLiteral("/indicators/a.stt"), "stt");
        // Gives a controls version and a version for Ф11 but none for the pack itself; the pack
        // version then comes from the manifest passed to prepare.
        writeText(_packDir + QStringLiteral("/meta.json"),
                  R"({"kind":"year","year":2025,"controlsVersion":"c1","forms":{"Ф11":"3"}})");
    }

    YearPackInstallEnvironment environment()
    {
        YearPackInstallEnvironment env;
        env.applicationRoot = _root.path();
        env.config = _config;
        // Only plans the import of a structure file; nothing is applied while the risk is being
        // worked out.
        env.summarizeFormDataRisk = [this](const QString &pack) {
            return YearPackApplyService::summarizeFormDataRisk(pack, [this](const QString &frs) {
                const FormFrsImportPlan plan = forms().planFrsImportFromFile(frs, 2025, _yearDir);
                // Translates the forms module's plan into the installer's own risk type. A mode
                // that is neither wipe nor migrate counts as a change of structure only.
                return YearPackFormPlanRisk{plan.formName,
                                            plan.mode == FormFrsImportMode::wipeRequired ? YearPackFormPlanRisk::Mode::wipeRequired
                                            : plan.mode == FormFrsImportMode::migrate    ? YearPackFormPlanRisk::Mode::migrate
                                                                                         : YearPackFormPlanRisk::Mode::structureOnly,
                                            plan.hasUserData};
            });
        };
        env.importFrsFile = [this](const QString &frs, bool wipeConfirmed) {
            LocalReportFormsRepository repository = forms();
            // Planned again at the moment of import, so the decision rests on the database as it
            // is then and not as it was during prepare.
            const FormFrsImportPlan plan = repository.planFrsImportFromFile(frs);
            // The user's answer matters only where a wipe is required; for the other modes the
            // confirmation is passed as true.
            repository.applyFrsImport(plan,
                                      FormFrsImportService::defaultExcelBackupDir(plan.formName, _yearDir, plan.formId),
                                      plan.mode == FormFrsImportMode::wipeRequired ? wipeConfirmed : true, 2025, _yearDir);
        };
        // Imports nothing: it only insists that the form exists, looking it up by its upper-case
        // name.
        env.importCndFile = [this](const QString &form, const QString &) {
            if (!forms().formIdByName(form.toUpper()))
                throw AppError::state(QStringLiteral("нет формы ") + form);
        };
        env.importControlsFile = [this](const QString &ovt, bool replaceAll, const std::optional<QString> &dir) {
            LocalFormControlsRepository controls(*_pair.main);
            const ControlsImportResult r = ControlsOvtFileImporter(controls).importFromFile(
                ovt, dir, replaceAll ? ControlsImportMode::replace : ControlsImportMode::append);
            // The importer's error is returned as a value and not thrown, so the installer has to
            // look at it to stop.
            return YearPackControlsOutcome{r.error, r.inserted, r.rejected, r.mismatchedFilePath};
        };
        // The pair is moved into the session for the time of the action. The pair that comes back
        // is stored before a failure is rethrown; otherwise the fixture would be left with
        // moved-from handles and the checks after a failed installation could not read the year.
        env.withYearFilesSuspended = [this](const std::function<void(const QString &)> &action) {
            SuspendedYearResult r = _session.withYearFilesSuspended(action, _config, std::move(_pair));
            _pair = r.databases;
            if (r.error)
                throw *r.error;
        };
        env.withSchemaSuspended = [this](const std::function<void(const QString &)> &action) {
            SuspendedYearResult r = _session.withSchemaSuspended(action, _config, std::move(_pair));
            _pair = r.databases;
            if (r.error)
                throw *r.error;
        };
        // Looks up _pair.main when it is called, so it works on the database opened after the last
        // suspension.
        env.readYearPackMeta = [this] { return LocalYearPackMetaStore(*_pair.main).read(); };
        env.writeYearPackMeta = [this](const YearPersistedVersions &v) { LocalYearPackMetaStore(*_pair.main).write(v); };
        env.log = [this](const QString &line, bool) { _log << line; };
        return env;
    }

    // Has no controls, indicators or form versions, which leaves them to be filled from the pack's
    // meta.json.
    YearManifest localManifest() const
    {
        YearManifest m;
        m.year = 2025;
        m.version = QStringLiteral("2025.1");
        return m;
    }

    // The year as the outside sees it: every file's path and size, and
    // every database's dump.
    QString yearSnapshot()
    {
        // Both connections are closed so that the files are at rest while they are read. They are
        // opened again before returning, which means that repositories taken from the old pair
        // must not be used after a snapshot.
        _pair.main->close();
        _pair.userFormData->close();
        QStringList out;
        QDirIterator it(_yearDir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(".db"))) {
                // The dump is the database as SQL text, so schema and rows are compared and not
                // the page layout of the file. The sqlite3 command-line tool must be on the PATH.
                QProcess dump;
                dump.start(QStringLiteral("sqlite3"), {path, QStringLiteral(".dump")});
                dump.waitForFinished();
                EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
                out << path + QLatin1Char('\n') + QString::fromUtf8(dump.readAllStandardOutput());
            } else {
                out << path + QLatin1Char(' ') + QString::number(QFileInfo(path).size());
            }
        }
        // The directory iterator promises no order, so the entries are sorted to make two
        // snapshots comparable.
        out.sort();
        _pair = _session.openYearDatabasesForConfig(_config);
        return out.join(QLatin1Char('\n'));
    }

    qint64 enteredCells()
    {
        // Counts the stored rows of one Ф11 table; zero means that the entered data was wiped.
        return _pair.userFormData->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM data WHERE table_id = ?"), {_ids.tableF11_1000})
            .value(0)
            .toInt(QStringLiteral("n"));
    }

    QTemporaryDir _root;
    QString _storage;
    QString _yearDir;
    QString _packDir;
    FixtureYear::Ids _ids;
    AppRuntimeConfig _config;
    // Takes the root path when it is constructed, so it has to stay declared after _root.
    YearDatabaseSessionService _session{_root.path()};
    YearSqliteDatabases _pair;
    QStringList _log;
};

TEST_F(YearPackInstallerTest, InstallsFormsControlsScriptsAndFilesAndRecordsVersionsLast)
{
    writePackForms();
    writeText(_packDir + QStringLiteral("/migrations/001.sql"), "CREATE TABLE pack_marker(x); INSERT INTO pack_marker VALUES (7);");
    const YearPackInstaller installer(environment());
    const YearPackInstaller::Prepared prepared = installer.prepare(_packDir, localManifest());
    // Ф11 lost a table in the pack and holds entered data, so it is both a required wipe and a
    // reason to ask the user.
    EXPECT_EQ(prepared.risk.wipeWithData, QStringList{QStringLiteral("Ф11")});
    EXPECT_TRUE(prepared.risk.needsUserConfirmation());
    EXPECT_EQ(prepared.manifest.controlsVersion, QStringLiteral("c1"));

    // The test asks nobody: calling install with this prepared result stands for the user's
    // consent to the wipe.
    const YearPackInstaller::Result result = installer.install(prepared);
    // The descriptor has no pack version, so "2025.1" comes from the local manifest, while the "3"
    // for Ф11 comes from the descriptor.
    EXPECT_EQ(result.versions.packVersion, QStringLiteral("2025.1"));
    EXPECT_EQ(LocalYearPackMetaStore(*_pair.main).read(), result.versions);
    EXPECT_EQ(result.versions.formVersions, (FormVersionList{{QStringLiteral("Ф11"), QStringLiteral("3")}}));
    EXPECT_EQ(forms().exportForm(_ids.formF11).title, QStringLiteral("Форма из пакета"));
    EXPECT_EQ(enteredCells(), 0) << "the accepted wipe";
    EXPECT_EQ(readText(_yearDir + QStringLiteral("/indicators/a.stt")), "stt");
    EXPECT_EQ(readText(_yearDir + QStringLiteral("/forms/ф11.docx")), "template");
    // Reading the 7 back shows that both statements of the script ran and that the reopened
    // database sees them.
    EXPECT_EQ(_pair.main->rawQuery(QStringLiteral("SELECT x FROM pack_marker")).value(0).value(QStringLiteral("x")).toInt(), 7);
    EXPECT_EQ(QDir(_root.filePath(QStringLiteral("backups/database"))).isEmpty(), false);
    EXPECT_TRUE(_log.contains(QStringLiteral("Справочники 2025 успешно обновлены: 2025.1")));
    EXPECT_TRUE(std::any_of(_log.begin(), _log.end(), [](const QString &l) { return l.startsWith(QStringLiteral("Бэкап каталога года → ")); }));
}

// Whatever fails after the backup, the year is as it was, byte for byte in
// its databases, and the old versions stay recorded.
TEST_F(YearPackInstallerTest, AFailingContentScriptPutsTheYearBackFromItsBackup)
{
    writePackForms();
    writeText(_packDir + QStringLiteral("/migrations/001.sql"), "CREATE TABLE pack_marker(x);");
    // The table does not exist, so the second script fails after the forms and controls have
    // already gone in. That makes the restore cover more than the scripts' own transaction.
    writeText(_packDir + QStringLiteral("/migrations/002.sql"), "INSERT INTO no_such_table VALUES (1);");
    const YearPackInstaller installer(environment());
    const YearPackInstaller::Prepared prepared = installer.prepare(_packDir, localManifest());
    // The year as the installation finds it, once the user has answered.
    const QString before = yearSnapshot();
    try {
        installer.install(prepared);
        FAIL() << "the failing script must fail the installation";
    } catch (const AppError &e) {
        // The message must tell the user not only that the installation failed but also that the
        // year was put back.
        EXPECT_TRUE(e.message().contains(QStringLiteral("каталог года восстановлен из бэкапа"))) << e.message().toStdString();
    }
    const QString after = yearSnapshot();
    EXPECT_EQ(after.toStdString(), before.toStdString());
    EXPECT_FALSE(LocalYearPackMetaStore(*_pair.main).read());
    // The snapshots already match; these checks read through the reopened stores, so they also
    // show that the session works after the restore.
    EXPECT_NE(forms().exportForm(_ids.formF11).title, QStringLiteral("Форма из пакета"));
    EXPECT_GT(enteredCells(), 0);
}

TEST_F(YearPackInstallerTest, AControlsFileWithAnErrorStopsBeforeTheVersions)
{
    // The replaced importer below does not look at these bytes. The file has to exist so that
    // there is a controls file to import.
    writeText(_packDir + QStringLiteral("/controls/a.ovt"), QByteArray("\xff\xfe\x00", 3));
    YearPackInstallEnvironment env = environment();
    env.importControlsFile = [](const QString &, bool, const std::optional<QString> &) {
        return YearPackControlsOutcome{QStringLiteral("Файл контролей повреждён"), 0, 0, std::nullopt};
    };
    const YearPackInstaller installer(env);
    const auto prepared = installer.prepare(_packDir, localManifest());
    // The pack has no forms, so no entered data is at stake.
    EXPECT_FALSE(prepared.risk.needsUserConfirmation());
    try {
        installer.install(prepared);
        FAIL();
    } catch (const AppError &e) {
        // The importer's own text comes first and the note about the restored year follows after a
        // semicolon, so the cause is not hidden.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Файл контролей повреждён; каталог года восстановлен")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(LocalYearPackMetaStore(*_pair.main).read());
}

TEST_F(YearPackInstallerTest, ManifestTakesTheDescriptorsVersionsWhereItHasNone)
{
    // The controls version is blank on purpose: a blank counts as missing and must not overwrite
    // the "c0" that the manifest brings.
    writeText(_packDir + QStringLiteral("/meta.json"),
              R"({"kind":"year","yearPackVersion":"9","controlsVersion":" ","indicatorsVersion":"i2","forms":{"Ф1":"1"}})");
    const YearPackInstaller installer(environment());
    YearManifest manifest = localManifest();
    // Blank here as well, so the descriptor's "9" is taken as the pack version.
    manifest.version = QStringLiteral(" ");
    manifest.controlsVersion = QStringLiteral("c0");
    manifest.forms = {{QStringLiteral("Ф1"), QStringLiteral("0")}, {QStringLiteral("Ф2"), QStringLiteral("0")}};
    const YearManifest out = installer.enrichFromPackageMeta(_packDir, manifest);
    EXPECT_EQ(out.version, QStringLiteral("9"));
    EXPECT_EQ(out.controlsVersion, QStringLiteral("c0"));
    EXPECT_EQ(out.indicatorsVersion, QStringLiteral("i2"));
    // Forms are merged one by one. Ф1 is in both lists and takes the descriptor's "1" over the
    // manifest's "0"; Ф2 is only in the manifest and stays.
    EXPECT_EQ(out.forms, (FormVersionList{{QStringLiteral("Ф1"), QStringLiteral("1")}, {QStringLiteral("Ф2"), QStringLiteral("0")}}));
    EXPECT_TRUE(_log.contains(QStringLiteral("meta.json: контроли=c0, показатели=i2, форм=2")));
}

// A real kill -9 after each step of a local installation: the next start
// finds the marker and puts the whole year back from the backup the
// installation made first, and the update screen is told; killed after the
// versions, the installation is complete and nothing is undone.
TEST_F(YearPackInstallerTest, AKilledInstallationIsPutBackAtTheNextStart)
{
    writePackForms();
    writeText(_packDir + QStringLiteral("/migrations/001.sql"), "CREATE TABLE pack_marker(x);");
    // Taken once for all rounds: each round has to end with the year in this same state, or the
    // next one would compare against the wrong start.
    const QString before = yearSnapshot();
    const UpdatePaths paths(_root.path());
    for (const char *killAt : {"backup", "forms", "controls", "migrations", "files", "versions"}) {
        SCOPED_TRACE(killAt);
        // An open SQLite connection must not be carried across fork, so the parent closes its pair
        // and the child opens its own.
        _pair.main->close();
        _pair.userFormData->close();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            _pair = _session.openYearDatabasesForConfig(_config);
            YearPackInstallEnvironment env = environment();
            // SIGKILL cannot be caught, so no destructor or handler runs in the child. The marker,
            // the half-changed year and the shared temporary folder stay as they are for the
            // parent to find.
            env.stepHook = [killAt](const QString &step) {
                if (step == QLatin1String(killAt))
                    ::raise(SIGKILL);
            };
            const YearPackInstaller installer(env);
            installer.install(installer.prepare(_packDir, localManifest()));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that ends normally fails here. This catches a step name that the installer does
        // not report, since the hook would then never fire.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Runs while the parent has no database open, as at a real start: the restore replaces the
        // files of the year.
        const YearPackInstallStartupResult startup = reconcileYearPackInstallOnStartup(_root.path());
        // The marker must be gone after both outcomes, or the following start would treat the year
        // as interrupted again.
        EXPECT_FALSE(YearPackInstallMarker::load(paths));
        _pair = _session.openYearDatabasesForConfig(_config);
        if (QLatin1String(killAt) == QLatin1String("versions")) {
            // Killed after the last step, the installation counts as complete, so there is nothing
            // to tell the user.
            EXPECT_FALSE(startup.message);
            EXPECT_EQ(LocalYearPackMetaStore(*_pair.main).read()->packVersion, QStringLiteral("2025.1"));
            // Back to the old year for the next round.
            QDirIterator it(_root.filePath(QStringLiteral("backups")), {QStringLiteral("*_update.zip")}, QDir::Files,
                            QDirIterator::Subdirectories);
            // The folder may hold backups from earlier rounds too. Whichever comes first will do,
            // since the rounds start from the same old year.
            ASSERT_TRUE(it.hasNext());
            const QString zip = it.next();
            // The restore works on the year's files directly, so the connections are closed before
            // it and opened again after it.
            _pair.main->close();
            _pair.userFormData->close();
            restoreYearDirectoryFromBackup(_yearDir, zip);
            _pair = _session.openYearDatabasesForConfig(_config);
            continue;
        }
        ASSERT_TRUE(startup.message);
        EXPECT_TRUE(startup.restored);
        EXPECT_TRUE(startup.message->contains(QStringLiteral("была прервана: каталог года восстановлен из бэкапа")))
            << startup.message->toStdString();
        // The notice is also kept on disk for the update screen. Taking it removes it, so the
        // second call finds nothing.
        EXPECT_EQ(takeYearPackInstallNotice(paths), startup.message);
        EXPECT_FALSE(takeYearPackInstallNotice(paths)) << "told once";
        EXPECT_EQ(yearSnapshot().toStdString(), before.toStdString());
        EXPECT_FALSE(LocalYearPackMetaStore(*_pair.main).read());
        EXPECT_GT(enteredCells(), 0);
    }
}

// The versions go through the open main database; when that fails, or no
// database is open, through the main database's file with the session's
// connection closed. Only when both fail does the year go back to its backup.
TEST_F(YearPackInstallerTest, VersionsAreWrittenThroughTheFileWhenTheOpenDatabaseFails)
{
    writePackForms();
    // The flags choose which way of storing the versions is broken: providerFails makes the call
    // through the open database throw, noProvider removes that call, and fileFails breaks the way
    // through the file.
    const struct {
        const char *name;
        bool providerFails;
        bool noProvider;
        bool fileFails;
    } cases[] = {
        {"the open database fails", true, false, false},
        {"no open database", false, true, false},
        {"both fail", true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken inside the loop because the first two cases succeed and change the year. The third
        // case must come back to the year they left, not to the original one.
        const QString before = yearSnapshot();
        YearPackInstallEnvironment env = environment();
        if (c.providerFails)
            env.writeYearPackMeta = [](const YearPersistedVersions &) {
                throw AppError::io(QStringLiteral("соединение с базой закрыто"));
            };
        // An empty function tells the installer that there is no open database to write through.
        if (c.noProvider)
            env.writeYearPackMeta = nullptr;
        // The write through the file needs the schema suspension, so a throwing suspension blocks
        // that second way.
        if (c.fileFails)
            env.withSchemaSuspended = [](const std::function<void(const QString &)> &) {
                throw AppError::io(QStringLiteral("база занята"));
            };
        const YearPackInstaller installer(env);
        const auto prepared = installer.prepare(_packDir, localManifest());
        if (c.fileFails) {
            try {
                installer.install(prepared);
                ADD_FAILURE() << "both writes failed";
            } catch (const AppError &e) {
                // Both attempts failed, and the error reported is that of the second one, the
                // write through the file.
                EXPECT_EQ(e.message(), QStringLiteral("база занята; каталог года восстановлен из бэкапа"));
            }
            EXPECT_EQ(yearSnapshot().toStdString(), before.toStdString());
            EXPECT_FALSE(LocalYearPackMetaStore(*_pair.main).read());
            continue;
        }
        const YearPackInstaller::Result result = installer.install(prepared);
        EXPECT_EQ(LocalYearPackMetaStore(*_pair.main).read(), result.versions);
        EXPECT_EQ(result.versions.packVersion, QStringLiteral("2025.1"));
        // The versions reached the file, so the installation is finished and no marker may be left
        // for the next start.
        EXPECT_FALSE(YearPackInstallMarker::load(UpdatePaths(_root.path())));
        // The next case starts without versions.
        _pair.main->execute(QStringLiteral("DELETE FROM _schema_meta WHERE key LIKE 'year_pack%'"));
    }
}

// Working through the server without an API client, the versions cannot be
// stored: the installation says so.
TEST_F(YearPackInstallerTest, RemoteWithoutAnApiClientCannotStoreTheVersions)
{
    // The descriptor names no parts, and the pack holds no forms, controls or scripts, so storing
    // the versions is what this installation comes down to.
    writeText(_packDir + QStringLiteral("/meta.json"), R"({"kind":"year","year":2025})");
    YearPackInstallEnvironment env = environment();
    env.useRemote = true;
    // Locally an empty function leads to the write through the file. In remote mode there is no
    // such second way, and the installation has to fail.
    env.writeYearPackMeta = nullptr;
    env.readYearPackMeta = [] { return std::optional<YearPersistedVersions>(); };
    const YearPackInstaller installer(env);
    try {
        installer.install(installer.prepare(_packDir, localManifest()));
        ADD_FAILURE() << "the versions cannot be stored";
    } catch (const AppError &e) {
        // The comparison is exact, so it also shows that no note about a restored backup is added,
        // unlike after a failed local installation.
        EXPECT_EQ(e.message(), QStringLiteral("Нет API-клиента для записи year-pack-meta"));
    }
}

} // namespace
