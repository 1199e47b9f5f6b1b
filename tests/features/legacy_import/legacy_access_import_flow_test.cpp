/*
 * Runs whole imports of a legacy year inside a temporary application root, from the dump through
 * the build of the year's databases to reopening them and saving the settings. The fixture keeps
 * year 2024 open and hands that pair to each import: a success closes it and returns a new pair,
 * while a failure must return the same one, still working. Most tests use a script that copies
 * prepared staging files in place of a real dump. After an import the tests also look for work
 * folders left in the temporary directory and the storage. The last test kills imports midway and
 * checks which folders the clean-up takes.
 */
#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"
#include "features/legacy_import/data/legacy_access_import_flow_service.h"
#include "features/legacy_import/data/legacy_access_year_importer.h"
#include "features/legacy_import/data/legacy_import_work_folders.h"
#include "features/legacy_import/domain/legacy_catalogue_rows.h"
#include <future>
#include "legacy_import_test_support.h"
#include "shared/data/json.h"
#include "shared/services/database/year_database_session_service.h"

#include <QRegularExpression>
#include <csignal>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace legacytest;

namespace {

QString realTool()
{
    return QStringLiteral(ORVANTA_BINARY_DIR "/bin/") + accessdump::toolFileName();
}

QString fixture(const char *name)
{
    return QStringLiteral(ORVANTA_SHARED_DIR "/fixtures/mdb/") + QString::fromLatin1(name);
}

// Gives the first column of every row as text, in the order of the query.
QStringList column(LocalDatabase &db, const QString &sql)
{
    QStringList out;
    for (const SqlRow &row : db.rawQuery(sql))
        out << row.value(0).toString();
    return out;
}

// Opens the file apart from any pair that is in use. Files of entered data, such as data4.db, go
// through their own opener, so the caller has to pass userData as true for them.
QStringList column(const QString &path, const QString &sql, bool userData = false)
{
    auto db = userData ? openUserFormDataDatabase(path, false) : SqliteLocalDatabaseFactory(path).open();
    QStringList out = column(*db, sql);
    YearSqliteDatabases::checkpointThenClose(*db);
    return out;
}

// An application root with one storage whose year 2024 is open, a legacy
// year directory named 2019, and the temporary directory of the process
// moved into the test's own folder (so leftovers can be counted).
class ImportFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        _previousTmp = qgetenv("TMPDIR");
        QDir().mkpath(tmp());
        // Set before any import runs, so that staging folders land where leftovers() looks. The
        // directory is made first because the variable must name one that exists.
        qputenv("TMPDIR", tmp().toUtf8());
        _settings.year = 2024;
        _settings.databases = {DatabaseStorageEntry{QStringLiteral("Основная база"), storage()}};
        _settings.activeDatabasePath = storage();
        _settings.activeSubReportId = 3;
        // The settings are also written to disk, since savedYear() reads them back from there and
        // not from _settings.
        saveAppRuntimeConfig(root(), _settings);
        _sessions = std::make_shared<YearDatabaseSessionService>(root());
        AppRuntimeConfig annual = _settings;
        annual.activeSubReportId.reset();
        _open = std::make_unique<OwnedLegacyAccessImportPair>(_sessions->openYearDatabasesForConfig(_settings));
        // A second reference to the open database, by which tests can tell that a failed import
        // returned this very object and that it still answers queries.
        _openMain = _open->answering()->main;
        // This row marks the old contents of 2024: an import brings F12 and F30, so OLD is seen
        // only as long as nothing was replaced.
        _openMain->execute(QStringLiteral("INSERT INTO forms (id, form_name, title, sort) VALUES (77, 'OLD', 'old', 0)"));
        QDir().mkpath(legacy());
        // An empty file is enough here: the import wants ovtmain.mdb to be present, and the
        // copying tool takes its data from the prepared staging folder.
        writeText(QDir(legacy()).filePath(QStringLiteral("ovtmain.mdb")), "");
        writeText(QDir(legacy()).filePath(QStringLiteral("Forms/f12.frx")), "print form");
        // The name is in capitals on purpose, as the import has to find it and store it as
        // links.mdb.
        writeText(QDir(legacy()).filePath(QStringLiteral("LINKS.MDB")), "links");
        writeStaging(stagingSource(), richLegacyYear());
    }
    // The databases are closed while their folder still exists, and TMPDIR stops naming a
    // directory that goes away with the fixture.
    void TearDown() override
    {
        if (_open)
            _open->close();
        qputenv("TMPDIR", _previousTmp);
    }

    QString root() const { return _dir.filePath(QStringLiteral("app")); }
    QString storage() const { return _dir.filePath(QStringLiteral("app/db")); }
    QString tmp() const { return _dir.filePath(QStringLiteral("tmp")); }
    QString legacy() const { return _dir.filePath(QStringLiteral("old/2019")); }
    QString stagingSource() const { return _dir.filePath(QStringLiteral("prepared")); }
    QString yearDir(int year) const { return QDir(storage()).filePath(QString::number(year)); }

    // Makes a locator that ignores its argument. The path is captured by value, because the
    // locator is used after this call has returned.
    LegacyAccessImportService::ToolLocator toolAt(const QString &path) const
    {
        return [path](const QString &) { return std::optional<QString>(path); };
    }
    // The script this makes also records the input directory it was given, in the file "input",
    // which a test compares with the legacy path.
    QString copyingTool() const
    {
        QDir().mkpath(_dir.filePath("bin"));
        return makeCopyingDumpTool(_dir.filePath("bin"), stagingSource(), _dir.filePath("input"));
    }
    // Builds a new flow service for each call but passes the same open pair. The data year stays
    // 2019 whatever the target is, and an empty directory stands for legacy(). Percents and stages
    // pile up over several calls in one test.
    LegacyAccessImportFlowOutcome run(const LegacyAccessImportService::ToolLocator &locate, int target,
                                      bool replace = false, const QString &directory = {})
    {
        LegacyAccessImportFlowService flow(root(), _sessions, locate);
        LegacyAccessImportRequest request;
        request.dataYear = 2019;
        request.legacyDirectoryPath = directory.isEmpty() ? legacy() : directory;
        request.targetYear = target;
        request.replaceExistingYear = replace;
        request.onAccessImportProgress = [this](int p) { percents << p; };
        request.onAccessImportStage = [this](const QString &s) { stages << s; };
        return flow.importYear(_settings, *_open, request);
    }
    // Everything in the temporary directory counts, but in the storage only names that start with
    // a dot, since the real year folders live there too. The result holds bare names without their
    // folder.
    QStringList leftovers() const
    {
        QStringList found = QDir(tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &name : QDir(storage()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (name.startsWith(QLatin1Char('.')))
                found << name;
        }
        return found;
    }
    int savedYear() const { return loadOrCreateAppRuntimeConfig(root()).year; }

    // Declared first and so destroyed last: members go in reverse order, and the sessions and open
    // databases must be gone before the folder is deleted.
    QTemporaryDir _dir;
    QByteArray _previousTmp;
    AppRuntimeConfig _settings;
    std::shared_ptr<YearDatabaseSessionService> _sessions;
    std::unique_ptr<OwnedLegacyAccessImportPair> _open;
    std::shared_ptr<LocalDatabase> _openMain;
    QList<int> percents;
    QStringList stages;
};

} // namespace

TEST_F(ImportFlow, NewYearIsBuiltOpenedAndSaved)
{
    const LegacyAccessImportFlowOutcome outcome = run(toolAt(copyingTool()), 2019);
    // On a failure the test has to stop here, as the checks below use the databases of the new
    // year.
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    EXPECT_EQ(outcome.config.year, 2019);
    EXPECT_FALSE(outcome.config.activeSubReportId);
    EXPECT_EQ(savedYear(), 2019);
    EXPECT_FALSE(_open->answering()); // the previous pair was closed
    EXPECT_EQ(column(*outcome.databases.main, "SELECT form_name FROM forms ORDER BY id"), (QStringList{"F12", "F30"}));
    EXPECT_EQ(column(*outcome.databases.userFormData, "SELECT data FROM data ORDER BY \"column\", \"row\""),
              (QStringList{"12.5", "1.5", "0"}));
    EXPECT_EQ(QFileInfo(outcome.databases.main->path()).absolutePath(), QFileInfo(yearDir(2019)).absoluteFilePath());
    EXPECT_EQ(readText(QDir(yearDir(2019)).filePath("forms/f12.frx")), QByteArray("print form"));
    EXPECT_EQ(readText(QDir(yearDir(2019)).filePath("links.mdb")), QByteArray("links"));
    EXPECT_TRUE(QFileInfo(QDir(yearDir(2019)).filePath("data2.db")).isFile());
    // A new year directory has the permissions of any new folder.
    QDir(storage()).mkdir(QStringLiteral("plain"));
    EXPECT_EQ(QFileInfo(yearDir(2019)).permissions(), QFileInfo(QDir(storage()).filePath("plain")).permissions());
    QDir(storage()).rmdir(QStringLiteral("plain"));
    // The tool must have received the legacy directory itself; this path is ASCII, so no link is
    // put in between.
    EXPECT_EQ(QString::fromUtf8(readText(_dir.filePath("input"))), QDir::cleanPath(legacy()));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    // The whole import runs from 3 to 100, and the dump's own share, 6 to 42, lies inside that
    // range.
    EXPECT_EQ(percents.first(), 3);
    EXPECT_EQ(percents.last(), 100);
    EXPECT_EQ(stages.last(), QStringLiteral("Открытие data0.db..."));
    // The fixture closes only the pair it opened, which is already gone, so a test that gets a new
    // pair has to close it itself.
    outcome.databases.main->close();
    outcome.databases.userFormData->close();
}

TEST_F(ImportFlow, FailuresKeepThePreviousPairAndLeaveNoYearBehind)
{
    // Year 2023 exists; it must come out of every failure as it was.
    AppRuntimeConfig y2023 = _settings;
    y2023.year = 2023;
    y2023.activeSubReportId.reset();
    YearSqliteDatabases other = _sessions->openYearDatabasesForConfig(y2023);
    other.main->execute(QStringLiteral("INSERT INTO forms (id, form_name, title, sort) VALUES (5, 'KEEP', 'k', 0)"));
    // Closed before the cases run, so 2023 is a year that exists but is not open, unlike 2024.
    other.closeBoth();

    QDir().mkpath(_dir.filePath("failing"));
    const QString failingTool = makeFakeDumpTool(_dir.filePath("failing"), "echo 'База повреждена'; exit 2");
    const QString brokenStaging = _dir.filePath("broken");
    // The JSON breaks off after a comma, so the dump itself succeeds and the failure comes later,
    // when the build reads the forms table.
    writeStaging(brokenStaging, {{"ovtmain/forms.json", "[{\"id\":1,"}});
    const QString brokenTool = makeCopyingDumpTool(_dir.filePath("bin2"), brokenStaging, _dir.filePath("input"));
    const QString noOvtMain = _dir.filePath("old/2018");
    QDir().mkpath(noOvtMain);

    // The message holds only the start of the expected text, because some messages go on with a
    // path or further words.
    struct Case {
        const char *name;
        LegacyAccessImportService::ToolLocator locate;
        int target;
        bool replace;
        QString directory;
        QString message;
    };
    // The cases fail at three points: before the dump is started, in the dump, and in the build.
    // The later two are tried both on a new year and with replacement allowed, where a database
    // that is already there could be lost.
    const std::vector<Case> cases = {
        {"missing tool", [](const QString &) { return std::optional<QString>(); }, 2019, false, {},
         QStringLiteral("Не найдена утилита выгрузки")},
        {"bad directory", toolAt(copyingTool()), 2019, false, _dir.filePath("nowhere"),
         QStringLiteral("Каталог года не найден: ")},
        {"no ovtmain.mdb", toolAt(copyingTool()), 2019, false, noOvtMain, QStringLiteral("В каталоге нет ovtmain.mdb")},
        {"existing year without replace", toolAt(copyingTool()), 2023, false, {},
         QStringLiteral("Каталог года 2023 уже содержит файлы БД. Импорт без замены не выполнен.")},
        {"open year without replace", toolAt(copyingTool()), 2024, false, {},
         QStringLiteral("Каталог года 2024 уже содержит файлы БД.")},
        {"year out of range", toolAt(copyingTool()), 1800, false, {}, QStringLiteral("Недопустимый год")},
        {"failing dump", toolAt(failingTool), 2019, false, {}, QStringLiteral("База повреждена")},
        {"failing dump into an existing year", toolAt(failingTool), 2023, true, {}, QStringLiteral("База повреждена")},
        {"failing build", toolAt(brokenTool), 2019, false, {}, QStringLiteral("Выгрузка таблицы «forms» из ovtmain.mdb повреждена")},
        {"failing build into the open year", toolAt(brokenTool), 2024, true, {}, QStringLiteral("Выгрузка таблицы «forms» из ovtmain.mdb повреждена")},
    };
    // All cases share one fixture, so each relies on the one before it having left nothing behind.
    // A leftover folder for 2019 would change the outcome of the cases that follow.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LegacyAccessImportFlowOutcome outcome = run(c.locate, c.target, c.replace, c.directory);
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(outcome.error->message().startsWith(c.message)) << outcome.error->message().toStdString();
        EXPECT_EQ(outcome.config.year, 2024);
        EXPECT_EQ(outcome.config.activeSubReportId, 3);
        EXPECT_EQ(outcome.elapsedMs, 0);
        EXPECT_EQ(outcome.databases.main, _openMain); // the open pair went on serving
        // The query shows that the old database was not closed or altered, which the equal
        // pointers alone would not prove.
        EXPECT_EQ(column(*_openMain, "SELECT form_name FROM forms"), QStringList{"OLD"});
        EXPECT_EQ(savedYear(), 2024);
        EXPECT_FALSE(QFileInfo::exists(yearDir(2019)));
        // Read from the file itself, so a replacement that was begun and then given up would show
        // here.
        EXPECT_EQ(column(QDir(yearDir(2023)).filePath("main.db"), "SELECT form_name FROM forms"), QStringList{"KEEP"});
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
}

TEST_F(ImportFlow, ReplacingTheOpenYear)
{
    writeText(QDir(yearDir(2024)).filePath("forms/extra.txt"), "kept");
    // A level that the new import does not bring. When the year is replaced, this file has to go,
    // while the extra file in the forms folder stays.
    auto level = openUserFormDataDatabase(QDir(yearDir(2024)).filePath("data5.db"), false);
    level->close();
    const LegacyAccessImportFlowOutcome outcome = run(toolAt(copyingTool()), 2024, true);
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    EXPECT_FALSE(_open->answering());
    EXPECT_FALSE(outcome.config.activeSubReportId);
    EXPECT_EQ(column(*outcome.databases.main, "SELECT form_name FROM forms ORDER BY id"), (QStringList{"F12", "F30"}));
    QStringList files = QDir(yearDir(2024)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files = files.filter(QRegularExpression(QStringLiteral("^[^-]*$"))); // the open pair's -wal and -shm
    // data5.db is gone, data2.db and links.mdb have come from the import, and nothing of the
    // replacement itself is left among the files.
    EXPECT_EQ(files, (QStringList{"data0.db", "data2.db", "links.mdb", "main.db"})) << files.join(' ').toStdString();
    EXPECT_EQ(readText(QDir(yearDir(2024)).filePath("forms/extra.txt")), QByteArray("kept"));
    EXPECT_EQ(readText(QDir(yearDir(2024)).filePath("forms/f12.frx")), QByteArray("print form"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    outcome.databases.main->close();
    outcome.databases.userFormData->close();
}

TEST_F(ImportFlow, WithoutAMainDatabaseOtherLevelsOfTheYearStay)
{
    // The folder exists but has no main.db, so it does not count as a year already there, and the
    // import succeeds without replace. For that reason data7.db stays, where a real replacement
    // removes the levels it does not bring.
    QDir().mkpath(yearDir(2019));
    const QString stray = QDir(yearDir(2019)).filePath("data7.db");
    openUserFormDataDatabase(stray, false)->close();
    writeText(QDir(yearDir(2019)).filePath("notes.txt"), "mine");
    const LegacyAccessImportFlowOutcome outcome = run(toolAt(copyingTool()), 2019);
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    EXPECT_TRUE(QFileInfo(stray).isFile());
    EXPECT_EQ(readText(QDir(yearDir(2019)).filePath("notes.txt")), QByteArray("mine"));
    outcome.databases.main->close();
    outcome.databases.userFormData->close();
}

TEST_F(ImportFlow, ReopenThatDoesNotAnswerInTime)
{
    // Holds the reopening back until the test lets it go, so it cannot answer while the import
    // waits.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // The late opening outlives the import's wait: it holds its own
    // references, is done with the year's files before it reports, and the
    // test ends only after that (the folder goes with the fixture).
    auto opened = std::make_shared<std::promise<void>>();
    std::future<void> lateOpenDone = opened->get_future();
    // The last argument is the time to wait for the reopening. With zero the import gives up at
    // once, although the message still speaks of 20 s.
    LegacyAccessImportService service(
        root(), toolAt(copyingTool()),
        [released, opened, sessions = _sessions](const AppRuntimeConfig &c) -> YearSqliteDatabases {
            released.wait();
            // A failure here is swallowed so that the line after it always runs. The test keeps
            // its own reference to the promise, so without set_value its wait at the end would
            // never finish.
            try {
                sessions->openYearDatabasesForConfig(c).closeBoth();
            } catch (...) {
            }
            opened->set_value();
            throw AppError::state(QStringLiteral("opened too late"));
        },
        0);
    LegacyAccessImportRequest request;
    request.dataYear = 2019;
    request.legacyDirectoryPath = legacy();
    request.targetYear = 2019;
    try {
        service.importYear(_settings, *_open, request);
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Таймаут переоткрытия БД после импорта (20 с)"));
    }
    EXPECT_EQ(savedYear(), 2024); // the settings never name a year that did not open
    // Released only after the saved year was checked, so that check sees the settings while the
    // opening is still held back.
    release->set_value();
    lateOpenDone.wait();
}

TEST_F(ImportFlow, RealDumpToolOnTheSampleDatabases)
{
    if (!QFileInfo::exists(realTool()) || !QFileInfo::exists(fixture("nwind.mdb")))
        GTEST_SKIP() << "the dump tool or the sample databases are missing";
    // The folder name is not ASCII, so this run also takes the way through the temporary link with
    // the real tool.
    const QString samples = _dir.filePath(QStringLiteral("old/Отчёт 2017"));
    QDir().mkpath(samples);
    ASSERT_TRUE(QFile::copy(fixture("nwind.mdb"), QDir(samples).filePath("ovtmain.mdb")));
    ASSERT_TRUE(QFile::copy(fixture("DateTestDatabase.mdb"), QDir(samples).filePath("data0.mdb")));
    // A second copy of the sample plays level 4: the dump writes it as sub_4.json, and the import
    // turns it into data4.db.
    ASSERT_TRUE(QFile::copy(fixture("DateTestDatabase.mdb"), QDir(samples).filePath("data4.mdb")));

    // What the staging JSON of these files holds, dumped by the same tool.
    const QString staging = _dir.filePath(QStringLiteral("reference"));
    // This separate dump supplies the expected row counts, so the test depends on no fixed numbers
    // for the samples.
    runAccessDump(realTool(), samples, {}, {}, staging);
    const auto annual = LegacyAccessYearImporter::loadRows(QDir(staging).filePath("data/annual.json"));
    const auto level = LegacyAccessYearImporter::loadRows(QDir(staging).filePath("data/sub_4.json"));

    const LegacyAccessImportFlowOutcome outcome = run(toolAt(realTool()), 2017, false, samples);
    ASSERT_FALSE(outcome.error) << outcome.error->message().toStdString();
    EXPECT_EQ(outcome.config.year, 2017);
    // The samples carry none of the catalogue tables: every catalogue
    // table of the new year is as empty as the staging holds it.
    for (const char *table : {"forms", "form_tables", "table_titles", "controls", "administration"}) {
        const QString file = legacycatalogue::catalogueTable(QString::fromLatin1(table)).file;
        EXPECT_TRUE(LegacyAccessYearImporter::loadRows(QDir(staging).filePath("ovtmain/" + file)).empty());
        EXPECT_EQ(column(*outcome.databases.main, QStringLiteral("SELECT COUNT(*) FROM ") + table), QStringList{"0"});
    }
    EXPECT_EQ(column(*outcome.databases.userFormData, "SELECT COUNT(*) FROM data"),
              QStringList{QString::number(annual.size())});
    // The returned pair covers only main and the annual data, so the level is read from its own
    // file.
    EXPECT_EQ(column(QDir(yearDir(2017)).filePath("data4.db"), "SELECT COUNT(*) FROM data", true),
              QStringList{QString::number(level.size())});
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    outcome.databases.main->close();
    outcome.databases.userFormData->close();
}

// An import killed (SIGKILL) after the dump and during the build leaves its
// staging folder and its build folder; the next start removes exactly what
// belongs to an import that is over: a folder whose lock is held (an import
// running now) or that is new and has no lock stays, and so does anything
// named otherwise. The year itself is never made half.
TEST_F(ImportFlow, AKilledImportLeavesWorkThatTheNextStartRemoves)
{
    const QString tool = copyingTool();
    // Killed at "dumped", an import leaves its staging folder; killed at "built", it leaves a
    // staging folder and a build folder. With a lock file for each of the three, that makes six
    // entries.
    for (const char *killAt : {"dumped", "built"}) {
        SCOPED_TRACE(killAt);
        // The import runs in a child process, since SIGKILL cannot be caught: no destructor and no
        // clean-up runs, and the files stay as a sudden death leaves them.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            LegacyAccessYearImporter importer(tool);
            importer.setStepHook([&](const QString &step) {
                if (step == QLatin1String(killAt))
                    ::raise(SIGKILL);
            });
            // Should the chosen step never come, the child ends normally after this call, and the
            // parent's WIFSIGNALED check fails. Leaving by _exit keeps the child from running the
            // rest of the test program.
            importer.importLegacyYearDirectory({}, 2019, legacy(), {}, {}, storage(), 2019, false);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    EXPECT_FALSE(QFileInfo::exists(yearDir(2019)));
    const QStringList killed = leftovers();
    // Two staging folders and one build folder, each with its lock file.
    ASSERT_EQ(killed.size(), 6) << killed.join(' ').toStdString();

    // Named like a build folder, with its lock held by this process, so it stands for an import
    // that is running now.
    const QString running = QDir(storage()).filePath(QStringLiteral(".orvanta_import_2020_00000000000000ab"));
    QDir().mkpath(running);
    ImportWorkLock runningLock(running);
    const QString fresh = QDir(tmp()).filePath(QStringLiteral("orvanta_access_staging_Ab12Cd"));
    QDir().mkpath(fresh);
    const QString old = QDir(tmp()).filePath(QStringLiteral("orvanta_access_staging_Zz99Yy"));
    QDir().mkpath(old);
    // Puts both the access and the modification time two days back, 172800 s. That makes this
    // folder old, while the one above, also without a lock, is new.
    const struct timeval longAgo[2] = {{::time(nullptr) - 2 * 24 * 3600, 0}, {::time(nullptr) - 2 * 24 * 3600, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(old).constData(), longAgo), 0);
    // Has the prefix of a build folder but not the year and hexadecimal part after it, so the
    // clean-up must leave it alone.
    const QString otherName = QDir(storage()).filePath(QStringLiteral(".orvanta_import_notes"));
    QDir().mkpath(otherName);

    // The storage is given twice on purpose: each folder may be reported only once.
    QStringList removed = removeAbandonedImportWork({storage(), storage()}, tmp());
    removed.sort();
    QStringList expected;
    // The result lists folders only. Their lock files are deleted as well, which the loop further
    // down checks, but they are not named. The leading dot tells whether a name belongs to the
    // storage or to the temporary directory.
    for (const QString &name : killed)
        if (!name.endsWith(QStringLiteral(".lock")))
            expected << (name.startsWith(QLatin1Char('.')) ? QDir(storage()).filePath(name) : QDir(tmp()).filePath(name));
    expected << old;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString &name : killed)
        EXPECT_FALSE(QFileInfo::exists(QDir(tmp()).filePath(name)) || QFileInfo::exists(QDir(storage()).filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(ImportWorkLock::lockPathOf(running)));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(otherName));
    // Its process gone, the lock file stays behind unlocked.
    runningLock.release();
    writeText(ImportWorkLock::lockPathOf(running), "");
    // An unlocked lock file shows that the import is over, so this folder goes although it is new.
    // The exact list also shows that the new folder without a lock is still spared.
    EXPECT_EQ(removeAbandonedImportWork({storage()}, tmp()), QStringList{running});
    EXPECT_FALSE(QFileInfo::exists(ImportWorkLock::lockPathOf(running)));
}
