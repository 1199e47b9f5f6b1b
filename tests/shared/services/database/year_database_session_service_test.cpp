/*
 * Exercises a service that opens, switches, suspends, clones and deletes per-year SQLite
 * databases, using real files in a temporary folder. The fixture points the log, the settings and
 * the storage at that folder, so results are checked through the returned databases, the files on
 * disk, the saved settings and the log text. A pair of open databases is moved into the service
 * and a pair comes back, so a test continues with the returned one and closes it at the end. Years
 * are seeded through makeYear, whose marker row and single data row tell a surviving database from
 * a freshly created one.
 */
#include "shared/services/database/year_database_session_service.h"
#include "support/test_files.h"

#include "core/database/sqlite_local_database.h"
#include "core/database/sqlite_local_database_factory.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

int userVersion(LocalDatabase &db)
{
    return db.rawQuery("PRAGMA user_version").first().value(0).toInt();
}

// The argument is pasted straight after FROM, so a caller may add a condition: "_schema_meta WHERE
// key = 'marker'" counts just the matching rows. Pass it literals from the tests only, since
// nothing is quoted or bound.
qint64 count(LocalDatabase &db, const QString &table)
{
    return db.rawQuery("SELECT count(*) FROM " + table).first().value(0).toLongLong();
}

class YearSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger is one instance for the whole process. Starting it in this test's folder is
        // what lets log() read the messages of this test alone.
        LogConfig log;
        AppLogger::instance().init(log, root());
        config = AppRuntimeConfig::defaults();
        config.year = 2024;
        config.databases = {{"Основная", storage()}};
        config.activeDatabasePath = storage();
    }
    void TearDown() override
    {
        // Later tests must not write into this test's vanished folder.
        LogConfig off;
        off.enabled = false;
        AppLogger::instance().init(off, QString());
    }

    QString root() const { return _dir.path(); }
    QString storage() const { return _dir.path() + "/storage"; }
    QString yearDir(int year) const { return storage() + "/" + QString::number(year); }
    // Reads the file anew on each call, so call it after the action whose message is expected.
    QString log() const { return QString::fromUtf8(readText(root() + "/orvanta.log")); }
    AppRuntimeConfig savedConfig() const { return loadOrCreateAppRuntimeConfig(root()); }

    // Returns a changed copy and leaves the fixture's config alone. A test that wants to work in
    // another year has to assign the result back, as the deletion tests do.
    AppRuntimeConfig withYear(int year) const
    {
        AppRuntimeConfigChanges changes;
        changes.year = year;
        return config.copyWith(changes);
    }
    // A year with main.db and its user-data file, left closed.
    void makeYear(int year, std::optional<qint64> level = std::nullopt)
    {
        AppRuntimeConfig c = withYear(year);
        // Overwrites whatever level the fixture's config carries, also with nullopt. The level
        // picks the user-data file: 5 gives data5.db, while no level gives data0.db.
        c.activeSubReportId = level;
        YearSqliteDatabases pair = service.openYearDatabasesForConfig(c);
        // The service never writes this key by itself, so finding it proves that a database is the
        // seeded one, and its value tells which year it came from.
        pair.main->execute("INSERT INTO _schema_meta(key, value) VALUES('marker', ?)", {QString::number(year)});
        pair.userFormData->execute("INSERT INTO data VALUES(1, ?, 10, 1, 1, 5.0)", {year});
        pair.closeBoth();
    }

    // Declared before the service because the service is built from its path. Destruction runs in
    // reverse, so the service is gone before the folder is deleted.
    QTemporaryDir _dir;
    YearDatabaseSessionService service{_dir.path()};
    AppRuntimeConfig config;
};

} // namespace

TEST_F(YearSessionTest, OpensThePairOfTheConfiguration)
{
    // Level 3 must show up in the file name of the user-data database, data3.db, while main.db
    // does not depend on it.
    config.activeSubReportId = 3;
    YearSqliteDatabases pair = service.openYearDatabasesForConfig(config);
    EXPECT_EQ(userVersion(*pair.main), SqliteLocalDatabaseFactory::currentVersion);
    EXPECT_EQ(pair.main->path(), yearDir(2024) + "/main.db");
    EXPECT_EQ(pair.userFormData->path(), yearDir(2024) + "/data3.db");
    // A zero also proves that the table was created, since SQLite refuses to count rows of an
    // unknown table.
    EXPECT_EQ(count(*pair.userFormData, "data"), 0);
    EXPECT_EQ(count(*pair.userFormData, "summary_data"), 0);
    pair.closeBoth();
}

TEST_F(YearSessionTest, PersistAndReopenSwitchesYear)
{
    YearSqliteDatabases pair = service.openYearDatabasesForConfig(config);
    // Keeps a second handle to the first database, because the pair itself is moved away and then
    // overwritten. Without it there would be no way to see that the old connection was closed.
    auto old = pair.main;
    pair = service.persistAndReopen(std::move(pair), withYear(2025));
    EXPECT_FALSE(old->isOpen());
    EXPECT_EQ(pair.main->path(), yearDir(2025) + "/main.db");
    EXPECT_EQ(savedConfig().year, 2025);
    pair.closeBoth();
}

TEST_F(YearSessionTest, SchemaSuspendBringsAReplacedFileToTheCurrentVersion)
{
    makeYear(2024);
    YearSqliteDatabases pair = service.openYearDatabasesForConfig(config);
    auto data = pair.userFormData;
    SuspendedYearResult r = service.withSchemaSuspended(
        [&](const QString &mainPath) {
            // An older database in place of the current one, with the write-
            // ahead log of yet another database left beside it.
            const QString older = root() + "/older.db";
            // Opened and closed at once, so that a complete file at version 20 exists on disk and
            // no connection holds it when it is renamed below.
            SqliteLocalDatabaseFactory(older, 20).open()->close();
            auto other = SqliteLocalDatabase::open(root() + "/other.db", SqliteOpenOptions{});
            other->execute("PRAGMA journal_mode = WAL");
            // With automatic checkpoints off, the new table stays in the log file instead of being
            // moved into other.db, so the copied log really carries the intruder.
            other->execute("PRAGMA wal_autocheckpoint = 0");
            other->execute("CREATE TABLE intruder(x); INSERT INTO intruder VALUES(1)");
            QFile::remove(mainPath);
            // Must happen while the other database is still open: closing the last connection
            // checkpoints the log and deletes it. A failed ASSERT here leaves only the lambda, not
            // the test.
            ASSERT_TRUE(QFile::copy(root() + "/other.db-wal", mainPath + "-wal"));
            other->close();
            // QFile::rename does not overwrite, so this works only because main.db was removed
            // first.
            ASSERT_TRUE(QFile::rename(older, mainPath));
        },
        config, std::move(pair));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(userVersion(*r.databases.main), SqliteLocalDatabaseFactory::currentVersion);
    // SQLite replays a valid log lying beside a database when it opens it. Had the foreign log
    // survived until the reopening, this table could appear or the integrity check could fail.
    EXPECT_EQ(r.databases.main->rawQuery("SELECT name FROM sqlite_master WHERE name = 'intruder'").size(), 0);
    EXPECT_EQ(r.databases.main->rawQuery("PRAGMA integrity_check").first().value(0).toString(), "ok");
    // The user-data database stayed open throughout.
    EXPECT_EQ(r.databases.userFormData, data);
    EXPECT_EQ(count(*r.databases.userFormData, "data"), 1);
    r.databases.closeBoth();
}

TEST_F(YearSessionTest, FailedActionsStillHandBackAnOpenPair)
{
    makeYear(2024);
    // Takes any arguments because the callbacks differ: two of the suspending methods pass a path,
    // the user-data one passes nothing.
    const auto failing = [](auto &&...) { throw AppError::state("сбой задачи"); };
    struct Case {
        const char *name;
        std::function<SuspendedYearResult(YearSqliteDatabases)> run;
    };
    const Case cases[] = {
        {"year files", [&](YearSqliteDatabases p) { return service.withYearFilesSuspended(failing, config, std::move(p)); }},
        {"schema", [&](YearSqliteDatabases p) { return service.withSchemaSuspended(failing, config, std::move(p)); }},
        {"user data", [&](YearSqliteDatabases p) { return service.withUserFormDataSuspended(failing, config, std::move(p)); }},
    };
    for (const auto &c : cases) {
        // Each round opens a new pair on the same files, which works because the previous round
        // closed its own. The thrown error must arrive in the result and not escape from the call.
        SuspendedYearResult r = c.run(service.openYearDatabasesForConfig(config));
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error->message(), "сбой задачи") << c.name;
        // One marker row and one data row mean that the original files were reopened, not replaced
        // by new empty ones.
        EXPECT_EQ(count(*r.databases.main, "_schema_meta WHERE key = 'marker'"), 1) << c.name;
        EXPECT_EQ(count(*r.databases.userFormData, "data"), 1) << c.name;
        r.databases.closeBoth();
    }
}

TEST_F(YearSessionTest, YearFilesAndUserDataSuspends)
{
    makeYear(2024);
    YearSqliteDatabases pair = service.openYearDatabasesForConfig(config);
    QString seen;
    SuspendedYearResult r = service.withYearFilesSuspended(
        [&](const QString &dir) {
            seen = dir;
            // Both files are closed and checkpointed: they can be moved away.
            EXPECT_FALSE(QFileInfo::exists(dir + "/main.db-wal"));
            // Deleting the file makes the reopening create it again, which is why the data count
            // drops from the seeded 1 to 0 below.
            QFile::remove(dir + "/data0.db");
        },
        config, std::move(pair));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(seen, yearDir(2024));
    EXPECT_EQ(count(*r.databases.userFormData, "data"), 0);

    auto main = r.databases.main;
    r = service.withUserFormDataSuspended(
        [&] { writeText(yearDir(2024) + "/data0.db", QByteArray()); }, config, std::move(r.databases));
    ASSERT_TRUE(r.ok());
    // Equal handles show that the main database was not closed and reopened: this suspension
    // touches the user-data file alone.
    EXPECT_EQ(r.databases.main, main);
    EXPECT_EQ(count(*r.databases.userFormData, "summary_data"), 0);
    r.databases.closeBoth();
}

TEST_F(YearSessionTest, DeletingTheOnlyYearCreatesTheCalendarYear)
{
    makeYear(2024, 5);
    config.activeSubReportId = 5;
    // Saved beforehand so that the later checks on the settings file see a real change, from 2024
    // with level 5 to 2031 with no level.
    saveAppRuntimeConfig(root(), config);
    YearSqliteDatabases pair = service.openYearDatabasesForConfig(config);
    // The last argument stands in for the calendar year, which keeps the test independent of the
    // clock. With 2024 deleted no year is left, so 2031 is created, and the cleared level leads to
    // data0.db.
    DeleteCurrentYearResult r = service.deleteCurrentYearAndReopen(config, std::move(pair), 2031);
    ASSERT_FALSE(r.error.has_value()) << r.error->message().toStdString();
    EXPECT_EQ(r.deletedYear, 2024);
    EXPECT_TRUE(r.createdNewCalendarYear);
    EXPECT_EQ(r.config.year, 2031);
    EXPECT_FALSE(r.config.activeSubReportId.has_value());
    EXPECT_FALSE(QFileInfo::exists(yearDir(2024)));
    EXPECT_EQ(userVersion(*r.databases.main), SqliteLocalDatabaseFactory::currentVersion);
    EXPECT_EQ(count(*r.databases.main, "_schema_meta WHERE key = 'marker'"), 0);
    EXPECT_EQ(r.databases.userFormData->path(), yearDir(2031) + "/data0.db");
    EXPECT_EQ(savedConfig().year, 2031);
    EXPECT_FALSE(savedConfig().activeSubReportId.has_value());
    // The backup path repeats the name of the storage folder and the year, and exactly one archive
    // must be there.
    const QStringList zips = QDir(root() + "/backups/database/storage/2024").entryList({"*_delete.zip"});
    ASSERT_EQ(zips.size(), 1);
    EXPECT_TRUE(log().contains("Удалён год 2024, бэкап=" + root() + "/backups/database/storage/2024/" + zips.first()
                               + ", активный год=2031 (создана новая база календарного года)"))
        << log().toStdString();
    r.databases.closeBoth();
}

TEST_F(YearSessionTest, DeletingTheCalendarYearItselfCreatesItAgain)
{
    const int now = QDate::currentDate().year();
    config = withYear(now);
    makeYear(now);
    // Without the last argument the service takes the real calendar year, here the very year being
    // deleted. Its number stays the same, so only the missing marker shows that the database is
    // new.
    DeleteCurrentYearResult r = service.deleteCurrentYearAndReopen(config, service.openYearDatabasesForConfig(config));
    ASSERT_FALSE(r.error.has_value());
    EXPECT_EQ(r.config.year, now);
    EXPECT_TRUE(r.createdNewCalendarYear);
    EXPECT_EQ(count(*r.databases.main, "_schema_meta WHERE key = 'marker'"), 0);
    r.databases.closeBoth();
}

TEST_F(YearSessionTest, DeletingALaterYearOpensTheGreatestRemaining)
{
    makeYear(2023);
    makeYear(2024);
    makeYear(2025, 5);
    config = withYear(2025);
    config.activeSubReportId = 5;
    // Of the remaining 2023 and 2024 the greater is opened, and the calendar year 2031 plays no
    // part. Level 5 is kept, although makeYear gave 2024 only a data0.db, so data5.db comes into
    // being on opening.
    DeleteCurrentYearResult r = service.deleteCurrentYearAndReopen(config, service.openYearDatabasesForConfig(config), 2031);
    ASSERT_FALSE(r.error.has_value());
    EXPECT_FALSE(r.createdNewCalendarYear);
    EXPECT_EQ(r.config.year, 2024);
    EXPECT_EQ(r.config.activeSubReportId, 5);
    EXPECT_EQ(r.databases.userFormData->path(), yearDir(2024) + "/data5.db");
    EXPECT_EQ(count(*r.databases.main, "_schema_meta WHERE key = 'marker' AND value = '2024'"), 1);
    EXPECT_TRUE(log().contains(QRegularExpression("Удалён год 2025, бэкап=\\S+_delete\\.zip, активный год=2024")))
        << log().toStdString();
    EXPECT_FALSE(log().contains("создана новая база"));
    r.databases.closeBoth();
}

TEST_F(YearSessionTest, DeletingAYearWhoseDirectoryIsGone)
{
    makeYear(2024);
    config = withYear(2026);
    // Year 2026 was never created, so an empty pair is handed in. Deletion still succeeds and
    // moves on to 2024, but with nothing to archive it must not create a backup folder.
    DeleteCurrentYearResult r = service.deleteCurrentYearAndReopen(config, YearSqliteDatabases{}, 2031);
    ASSERT_FALSE(r.error.has_value());
    EXPECT_EQ(r.config.year, 2024);
    EXPECT_TRUE(log().contains("Удалён год 2026, бэкап=нет каталога, активный год=2024")) << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(root() + "/backups"));
    r.databases.closeBoth();
}

TEST_F(YearSessionTest, AFailedZipKeepsTheYearAndTheSettings)
{
    makeYear(2023);
    makeYear(2024);
    saveAppRuntimeConfig(root(), config);
    // Raw bytes are compared, so even a rewrite that differs only in formatting would be noticed.
    const QByteArray settingsBefore = readText(appRuntimeConfigFilePath(root()));
    // A regular file in this place keeps the backup directory from being created, which forces the
    // archive step to fail before the year is deleted.
    writeText(root() + "/backups", "a file where the backup folder should be");
    DeleteCurrentYearResult r = service.deleteCurrentYearAndReopen(config, service.openYearDatabasesForConfig(config), 2031);
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.deletedYear, 2024);
    EXPECT_FALSE(r.createdNewCalendarYear);
    EXPECT_EQ(r.config, config);
    EXPECT_TRUE(QFileInfo::exists(yearDir(2024) + "/main.db"));
    EXPECT_EQ(count(*r.databases.main, "_schema_meta WHERE key = 'marker' AND value = '2024'"), 1);
    EXPECT_EQ(readText(appRuntimeConfigFilePath(root())), settingsBefore);
    EXPECT_TRUE(log().contains("Не удалось удалить базу 2024 года"));
    r.databases.closeBoth();
}

TEST_F(YearSessionTest, CloneCopiesTheCatalogueOnly)
{
    makeYear(2024);
    writeText(yearDir(2024) + "/forms/f.frs", "frs");
    writeText(yearDir(2024) + "/links.mdb", "mdb");
    writeText(yearDir(2024) + "/Report/r.txt", "r");
    writeText(yearDir(2024) + "/indicators/i.txt", "i");
    YearSqliteDatabases pair = service.openYearDatabasesForConfig(config);
    // Unwritten log pages must reach the copy too.
    pair.main->execute("INSERT INTO _schema_meta(key, value) VALUES('late', 'x')");

    pair = service.cloneCurrentYearToNewYear(config, std::move(pair), 2025);
    EXPECT_EQ(pair.main->path(), yearDir(2025) + "/main.db");
    EXPECT_EQ(count(*pair.main, "_schema_meta WHERE key IN ('marker', 'late')"), 2);
    // The source has one row here, so zero shows that user data was left behind, just as the
    // Report and indicators folders are.
    EXPECT_EQ(count(*pair.userFormData, "data"), 0);
    EXPECT_EQ(readText(yearDir(2025) + "/forms/f.frs"), "frs");
    EXPECT_EQ(readText(yearDir(2025) + "/links.mdb"), "mdb");
    EXPECT_FALSE(QFileInfo::exists(yearDir(2025) + "/Report"));
    EXPECT_FALSE(QFileInfo::exists(yearDir(2025) + "/indicators"));
    EXPECT_EQ(savedConfig().year, 2025);
    // The source year is untouched.
    EXPECT_TRUE(QFileInfo::exists(yearDir(2024) + "/data0.db"));
    pair.closeBoth();
}

TEST_F(YearSessionTest, FailedClonesLeaveNoTarget)
{
    // No main.db in the current year.
    QDir().mkpath(yearDir(2024));
    try {
        // The year's folder exists but holds no database. The error must come before anything is
        // created for 2025.
        service.cloneCurrentYearToNewYear(config, YearSqliteDatabases{}, 2025);
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "Файл базы текущего года не найден");
    }
    EXPECT_FALSE(QFileInfo::exists(yearDir(2025)));

    // A target year that already has a database is not overwritten.
    makeYear(2024);
    makeYear(2026);
    // This extra file would reveal a cleanup after failure that deletes a target folder the clone
    // did not create itself.
    writeText(yearDir(2026) + "/Report/keep.txt", "keep");
    EXPECT_THROW(service.cloneCurrentYearToNewYear(config, YearSqliteDatabases{}, 2026), AppError);
    EXPECT_TRUE(QFileInfo::exists(yearDir(2026) + "/main.db"));
    EXPECT_TRUE(QFileInfo::exists(yearDir(2026) + "/Report/keep.txt"));
    // This test saves no settings itself, so loading falls back to the defaults, whose year is the
    // calendar year.
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(root()).year, QDate::currentDate().year());
}
