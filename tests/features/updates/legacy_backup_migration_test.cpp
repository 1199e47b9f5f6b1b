/*
 * Runs migrateLegacyBackups on a temporary folder and checks both the counts it returns and what
 * is left on disk. A test seeds the old layouts with writeText, calls the migration once, then
 * looks at the zips below backups/old, by entry names through zipEntries or by raw bytes through
 * readText. Sources matter as much as results, since a folder may go only when a zip stands for
 * it.
 */
#include "features/updates/data/legacy_backup_migration.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

namespace {

// Sorted names keep comparisons independent of the order in which entries were packed. A zip that
// won't open gives an empty list, so a missing file shows up as a failed comparison.
QStringList zipEntries(const QString &path)
{
    QStringList names;
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    zip_discard(z);
    names.sort();
    return names;
}

// googletest builds a new fixture object per test, so no test sees folders left by another.
class BackupMigrationTest : public ::testing::Test {
protected:
    QString at(const QString &relative) const { return dir.filePath(relative); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(BackupMigrationTest, NothingToMigrateCreatesNothing)
{
    const auto r = migrateLegacyBackups(dir.path());
    EXPECT_EQ(r.summaryMessage(), std::nullopt);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(BackupMigrationTest, OldFoldersBecomeZipsAndLeave)
{
    writeText(at("backups/deleted-2019/main.db"), "m");
    // The capital D keeps this folder out: the prefix match is case-sensitive, so it is neither
    // counted nor moved.
    writeText(at("backups/Deleted-2018/main.db"), "m");
    writeText(at("backups/deleted-x.zip"), "z");
    writeText(at("updates/backups/year/2024/a/main.db"), "a");
    writeText(at("updates/backups/year/2024/b/main.db"), "b");
    writeText(at("updates/backups/program/1.2.0/orvanta"), "p");
    // Its zip was written by a start whose removal failed: skipped, removed.
    writeText(at("backups/old/program/1.1.0.zip"), "old zip");
    writeText(at("updates/backups/program/1.1.0/orvanta"), "p");

    const auto r = migrateLegacyBackups(dir.path());
    // The four are deleted-2019, 2024/a, 2024/b and program/1.2.0.
    EXPECT_EQ(r.migratedCount, 4);
    EXPECT_EQ(r.skippedCount, 1);
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_EQ(r.summaryMessage(), QStringLiteral("Миграция старых бэкапов: перенесено=4, пропущено=1, ошибок=0"));
    EXPECT_EQ(zipEntries(at("backups/old/deleted/deleted-2019.zip")), QStringList{"main.db"});
    // Year backups lie two levels deep, and both names are joined: 2024/a becomes 2024_a.
    EXPECT_EQ(zipEntries(at("backups/old/year/2024_a.zip")), QStringList{"main.db"});
    EXPECT_TRUE(QFile::exists(at("backups/old/year/2024_b.zip")));
    EXPECT_EQ(zipEntries(at("backups/old/program/1.2.0.zip")), QStringList{"orvanta"});
    // Unchanged bytes show that the existing zip was not written again.
    EXPECT_EQ(readText(at("backups/old/program/1.1.0.zip")), QByteArray("old zip"));
    EXPECT_FALSE(QDir(at("backups/deleted-2019")).exists());
    EXPECT_TRUE(QDir(at("backups/Deleted-2018")).exists());
    EXPECT_TRUE(QFile::exists(at("backups/deleted-x.zip")));
    EXPECT_FALSE(QDir(at("updates/backups")).exists());
}

TEST_F(BackupMigrationTest, NamesThatCollideGetTheirOwnZip)
{
    // Both a_b/c and a/b_c flatten to a_b_c. The second must get a suffix, as sharing one zip
    // would lose a backup.
    writeText(at("updates/backups/year/a_b/c/main.db"), "1");
    writeText(at("updates/backups/year/a/b_c/main.db"), "2");
    const auto r = migrateLegacyBackups(dir.path());
    EXPECT_EQ(r.migratedCount, 2);
    EXPECT_TRUE(QFile::exists(at("backups/old/year/a_b_c.zip")));
    EXPECT_TRUE(QFile::exists(at("backups/old/year/a_b_c (2).zip")));
}

TEST_F(BackupMigrationTest, AFolderThatCannotBeZippedStaysAndTheStartGoesOn)
{
    writeText(at("backups/deleted-2020/main.db"), "x");
    // The zip cannot be written: a folder stands where its partial file goes.
    ASSERT_TRUE(QDir().mkpath(at("backups/old/deleted/deleted-2020.zip.partial")));
    writeText(at("backups/deleted-2021/main.db"), "y");
    const auto r = migrateLegacyBackups(dir.path());
    EXPECT_EQ(r.errorCount, 1);
    EXPECT_EQ(r.migratedCount, 1);
    EXPECT_EQ(r.summaryMessage(), QStringLiteral("Миграция старых бэкапов: перенесено=1, пропущено=0, ошибок=1"));
    EXPECT_TRUE(QFile::exists(at("backups/deleted-2020/main.db")));
    // No zip may appear under the final name after a failure: a later start would take it as done
    // and remove the source.
    EXPECT_FALSE(QFile::exists(at("backups/old/deleted/deleted-2020.zip")));
    EXPECT_TRUE(QFile::exists(at("backups/old/deleted/deleted-2021.zip")));
}
