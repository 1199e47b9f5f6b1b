/*
 * Checks where the versions of an installed year pack are kept and how a pack's SQL scripts are
 * run, against a real SQLite year made anew for the running test. Versions are rows of
 * _schema_meta, written and read through the store, and may first be moved there from the older
 * state file. Scripts are given to the runner as a folder plus a database path, or as a list plus
 * an open connection. Applied names go into applied_content_migrations, which is why a second run
 * does nothing.
 */
#include "core/database/local_database.h"
#include "core/database/sqlite_local_database.h"
#include "core/utils/app_error.h"
#include "features/updates/data/content_sql_migration_runner.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "support/fixture_year.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class YearContentTest : public ::testing::Test {
protected:
    // The year is created here and not in an initialiser because its folder lies inside dir.
    void SetUp() override { year = std::make_unique<FixtureYear>(FixtureYear::createEmpty(dir.filePath("2025"))); }
    LocalDatabase &main() { return year->main(); }
    QString meta(const char *key)
    {
        const SqlRows rows = main().rawQuery("SELECT value FROM _schema_meta WHERE key = ?", {QString::fromUtf8(key)});
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first().toString("value");
    }

    QTemporaryDir dir;
    std::unique_ptr<FixtureYear> year;
};

// Builds a versions record; a null pointer leaves that optional field unset, which is different
// from passing blank text.
YearPersistedVersions versions(const char *pack, const char *controls = nullptr, FormVersionList forms = {})
{
    YearPersistedVersions v;
    if (pack)
        v.packVersion = QString::fromUtf8(pack);
    if (controls)
        v.controlsVersion = QString::fromUtf8(controls);
    v.formVersions = std::move(forms);
    return v;
}

} // namespace

TEST_F(YearContentTest, PackVersionsInTheMainDatabase)
{
    LocalYearPackMetaStore store(main());
    EXPECT_EQ(store.read(), std::nullopt);
    main().execute("INSERT INTO _schema_meta (key, value) VALUES ('year_pack.controls_version', '4')");
    // The pack version decides whether there is a record at all: a controls version alone reads as
    // nothing.
    EXPECT_EQ(store.read(), std::nullopt); // no pack version: none

    // A blank pack version counts as none, so no row is written.
    store.write(versions("  "));
    EXPECT_EQ(meta("year_pack.version"), QStringLiteral("<none>"));
    store.write(versions(" 2.1 ", nullptr, {{"Ф12", "3"}}));
    EXPECT_EQ(meta("year_pack.version"), QStringLiteral("2.1"));
    EXPECT_EQ(meta("year_pack.forms_versions"), QStringLiteral("{\"Ф12\":\"3\"}"));
    // This record has neither controls nor forms. Writing it replaces only the pack version, so
    // the earlier forms row and the controls version "4" inserted by hand stay.
    store.write(versions("2.2"));
    EXPECT_EQ(meta("year_pack.forms_versions"), QStringLiteral("{\"Ф12\":\"3\"}")); // kept
    const auto read = store.read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->packVersion, QStringLiteral("2.2"));
    EXPECT_EQ(read->controlsVersion, QStringLiteral("4"));
    EXPECT_EQ(read->formVersions, (FormVersionList{{"Ф12", "3"}}));

    // Valid JSON of the wrong shape and text that is no JSON both give an empty forms list; the
    // pack version beside them still reads.
    for (const char *bad : {"[1,2]", "not json"}) {
        main().execute("UPDATE _schema_meta SET value = ? WHERE key = 'year_pack.forms_versions'", {QString::fromUtf8(bad)});
        const auto r = store.read();
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->formVersions.empty());
        EXPECT_EQ(r->packVersion, QStringLiteral("2.2"));
    }
}

TEST_F(YearContentTest, VersionsOfEarlierProgramsMoveIntoTheDatabaseOnce)
{
    const UpdatePaths paths(dir.path());
    PersistedUpdateState state;
    // Stored under the bare year, so it is found for "/some/root" although that root has no entry
    // of its own.
    state.yearVersions = {{"2025", versions("7", "2")}};
    state.save(paths);
    LocalYearPackMetaStore store(main());
    const auto moved = store.readMigratingFromUpdateState(paths, state, "/some/root", 2025);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->packVersion, QStringLiteral("7"));
    EXPECT_EQ(store.read()->packVersion, QStringLiteral("7"));
    // The move also removes the entry from the state file on disk, leaving the database as the one
    // holder.
    EXPECT_TRUE(PersistedUpdateState::load(paths).yearVersions.empty());
    EXPECT_EQ(store.readMigratingFromUpdateState(paths, state, "/some/root", 2025)->controlsVersion, QStringLiteral("2"));
}

TEST_F(YearContentTest, ContentScriptsRunOnceEachInOneTransaction)
{
    const QString folder = dir.filePath("migrations");
    // Names are compared as text, so "10_b.sql" runs before "9_a.sql" because '1' sorts before
    // '9'.
    writeText(folder + "/10_b.sql", "INSERT INTO _schema_meta (key, value) VALUES ('order', 'b');");
    // The update appends to the row that 10_b inserts, so "b+a" proves the order; run first, it
    // would change no row. The lone semicolon is an empty statement to pass over, and the quoted
    // semicolon and dashes must not split or cut the literal.
    writeText(folder + "/9_a.sql",
              "UPDATE _schema_meta SET value = value || '+a' WHERE key = 'order';\n\n;\n"
              "INSERT INTO _schema_meta (key, value) VALUES ('lit', 'x;y -- not a comment');");
    writeText(folder + "/c.SQL", "INSERT INTO _schema_meta (key, value) VALUES ('upper', '1')");
    writeText(folder + "/d.sql.txt", "INSERT INTO _schema_meta (key, value) VALUES ('txt', '1')");
    // A folder whose name ends in .sql is neither run as a script nor searched for scripts.
    writeText(folder + "/sub.sql/e.sql", "INSERT INTO _schema_meta (key, value) VALUES ('sub', '1')");
    const QString path = year->mainPath();
    // The runner opens the database by its path, so the fixture's own connection is closed first.
    year->close();
    ContentSqlMigrationRunner runner;
    runner.applyMigrationsDirectory(path, folder);
    auto db = SqliteLocalDatabase::open(path, {});
    const auto value = [&](const char *key) {
        const SqlRows rows = db->rawQuery("SELECT value FROM _schema_meta WHERE key = ?", {QString::fromUtf8(key)});
        return rows.isEmpty() ? QStringLiteral("<none>") : rows.first().toString("value");
    };
    EXPECT_EQ(value("order"), QStringLiteral("b+a")); // 10_b before 9_a
    EXPECT_EQ(value("lit"), QStringLiteral("x;y -- not a comment"));
    EXPECT_EQ(value("upper"), QStringLiteral("1"));
    EXPECT_EQ(value("txt"), QStringLiteral("<none>"));
    EXPECT_EQ(value("sub"), QStringLiteral("<none>"));
    const SqlRows first = db->rawQuery("SELECT name, applied_at FROM applied_content_migrations ORDER BY name");
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first[0].toString("name"), QStringLiteral("10_b.sql"));
    db->close();
    runner.applyMigrationsDirectory(path, folder); // nothing again
    db = SqliteLocalDatabase::open(path, {});
    // A repeated 9_a would have made this "b+a+a"; the unchanged applied_at below shows that the
    // record was not rewritten either.
    EXPECT_EQ(value("order"), QStringLiteral("b+a"));
    EXPECT_EQ(db->rawQuery("SELECT name, applied_at FROM applied_content_migrations ORDER BY name")[0].toInt("applied_at"),
              first[0].toInt("applied_at"));

    // The scripts of one list go in together: one whose second statement
    // fails leaves nothing of the list, which runs whole once the fault is
    // mended.
    const std::vector<ContentSqlMigrationRunner::Script> scripts{
        {"b", "INSERT INTO _schema_meta (key, value) VALUES ('b1', '1'); INSERT INTO missing_table VALUES (1);"},
        {"a", "INSERT INTO _schema_meta (key, value) VALUES ('a1', '1')"}};
    // Script "a" runs first although it is listed second, so both its row and the first row of "b"
    // have to be rolled back.
    EXPECT_THROW(runner.applyScripts(*db, scripts), AppError);
    EXPECT_EQ(value("a1"), QStringLiteral("<none>"));
    EXPECT_EQ(value("b1"), QStringLiteral("<none>"));
    db->execute("CREATE TABLE missing_table (x)");
    // The result names the scripts applied now, in running order; the next call returns an empty
    // list.
    EXPECT_EQ(runner.applyScripts(*db, scripts), (QStringList{"a", "b"}));
    EXPECT_EQ(value("b1"), QStringLiteral("1"));
    EXPECT_TRUE(runner.applyScripts(*db, scripts).isEmpty());
    db->close();

    // The byte 0xFF cannot occur in UTF-8, so this file is not readable as text and fails the run.
    writeText(folder + "/0_bad.sql", QByteArray("SELECT '\xff'"));
    EXPECT_THROW(runner.applyMigrationsDirectory(path, folder), AppError);
}
