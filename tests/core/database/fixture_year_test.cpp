/*
 * Checks the FixtureYear test helper itself: the catalogue rows and cells of the standard year,
 * and the files left behind by close(). Most expectations are exact counts, so a change to the
 * standard fixture has to be matched here.
 */
#include "support/fixture_year.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

qint64 count(LocalDatabase &db, const QString &sql, const QVariantList &args = {})
{
    return db.rawQuery(sql, args).value(0).value(0).toLongLong();
}

TEST(FixtureYearTest, StandardYearHoldsTheDescribedCatalogueAndCells)
{
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::create(dir.filePath("2025"));
    const FixtureYear::Ids &ids = year.ids();
    LocalDatabase &main = year.main();

    EXPECT_EQ(count(main, "PRAGMA user_version"), 25);
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM forms WHERE calculated = 1"), 1);
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM form_tables"), 3);
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM administration WHERE parent_id IS NULL"), 2);
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM administration WHERE parent_id IS NOT NULL"), 3);
    // A title cell spans several columns when merge_to_col lies beyond its own col_index.
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM table_titles WHERE table_id = ? AND merge_to_col > col_index",
                    {ids.tableF11_1000}),
              1);
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM table_rows WHERE table_id = ?", {ids.tableF11_1000}), 5);
    // One control of each kind at least.
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM controls WHERE form_name IS NOT NULL AND table_name IS NOT NULL"), 2);
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM controls WHERE form_name IS NOT NULL AND table_name IS NULL"), 1);
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM controls WHERE form_name IS NULL"), 1);
    EXPECT_EQ(count(main, "SELECT COUNT(*) FROM calculation_conditions"), 2);
    // The list is compared as text, so order and spacing count: ids 3 and 4 must read [3,4].
    EXPECT_EQ(main.rawQuery("SELECT include_administration FROM summary_reports").value(0).toString(
                  "include_administration"),
              QStringLiteral("[%1,%2]").arg(ids.territoryNorth).arg(ids.territorySouth));

    // «СТР1ГР3» of Ф11 (1000), two header rows: stored column 4, row 4.
    EXPECT_EQ(year.cell(ids.orgNorthHospital, ids.tableF11_1000, 4, 4), 10.0);
    // A cell without a stored row reads as nullopt, which differs from a stored 0.
    EXPECT_EQ(year.cell(ids.orgNorthClinic, ids.tableF11_1000, 4, 4), std::nullopt);
    EXPECT_EQ(count(year.userData(), "SELECT COUNT(*) FROM summary_data"), 1);
}

TEST(FixtureYearTest, CloseLeavesCompleteFiles)
{
    QTemporaryDir dir;
    FixtureYear year = FixtureYear::createEmpty(dir.path());
    year.addForm("F", "f", 1);
    year.close();
    EXPECT_FALSE(year.isOpen());
    EXPECT_TRUE(QFile::exists(year.mainPath()));
    EXPECT_TRUE(QFile::exists(year.userDataPath()));
    // SQLite removes the -wal and -shm companions when the last connection closes cleanly; a
    // leftover -wal could hold changes not yet in the main file.
    EXPECT_FALSE(QFile::exists(year.mainPath() + "-wal"));
    EXPECT_FALSE(QFile::exists(year.mainPath() + "-shm"));
}

} // namespace
