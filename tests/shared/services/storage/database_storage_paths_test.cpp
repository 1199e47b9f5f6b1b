/*
 * Checks how database paths are built and compared: a storage folder is normalised against the
 * application root, a year folder goes under it, and main.db or a numbered data file goes inside.
 * The first tests work on plain strings. The later ones use a temporary directory, because
 * creating year folders and discovering years depend on what is on disk.
 */
#include "shared/services/storage/database_storage_paths.h"

#include "core/utils/app_error.h"
#include "shared/services/config/app_runtime_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Parents are created first because QFile::open does not make folders. A failed ASSERT here leaves
// just this helper; the calling test goes on with the failure recorded.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(StorageRoots, Normalisation)
{
    struct Case {
        QString path;
        QString root;
        QString expected;
    };
    const Case cases[] = {
        {"", "/app", ""},
        {"   ", "/app", ""},
        {"db", "/app", "/app/db"},
        {" db ", "/app/", "/app/db"},
        {"..\\up\\db", "/app/bin", "/app/up/db"},
        {"\\srv\\data\\db\\", "/app", "/srv/data/db"},
        {"/srv/a/../b/./", "/app", "/srv/b"},
        {"/srv//x", "/app", "/srv/x"},
        {"Данные/База", "/opt/орванта", "/opt/орванта/Данные/База"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeDatabaseStorageRoot(c.path, c.root), c.expected) << c.path.toStdString();
}

TEST(StorageRoots, Equality)
{
    struct Case {
        QString a;
        QString b;
        bool equal;
    };
    // An empty root equals nothing, not even another empty one. Other pairs are compared after
    // normalising, with letter case kept.
    const Case cases[] = {
        {"", "", false},
        {"", "/app", false},
        {"/data/db", "\\data\\db\\", true},
        {"/data/db", "/data/./x/../db", true},
        {"/data/DB", "/data/db", false},
        {"db", "/app/db", true},
        {"db", "/app/db2", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(databaseStorageRootsEqual(c.a, c.b, "/app"), c.equal) << c.a.toStdString() << " | " << c.b.toStdString();
}

TEST(StorageRoots, FileNamesAndPaths)
{
    EXPECT_EQ(defaultDatabaseStoragePath("/app/"), "/app/database");
    EXPECT_EQ(yearUserFormDataFileName(std::nullopt), "data0.db");
    EXPECT_EQ(yearUserFormDataFileName(12), "data12.db");
    EXPECT_EQ(mainDatabaseFileName(), "main.db");
    EXPECT_EQ(resolvedYearDatabaseFilePath("/s/", 2024), "/s/2024/main.db");
    const QString appRoot = resolveApplicationRootDirectory();
    EXPECT_TRUE(QFileInfo(appRoot).isAbsolute());
    EXPECT_EQ(appRoot, QDir::cleanPath(QCoreApplication::applicationDirPath()));
}

TEST(StorageRoots, EnsureYearPathsCreateTheYearDirectory)
{
    QTemporaryDir dir;
    AppRuntimeConfig c = AppRuntimeConfig::defaults();
    c.year = 2024;
    try {
        ensureYearDatabaseFilePath(dir.path(), c);
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "databases is empty");
    }
    c.databases = {{"A", "store"}};
    c.activeSubReportId = 4;
    const QString main = ensureYearDatabaseFilePath(dir.path(), c);
    EXPECT_EQ(main, dir.path() + "/store/2024/main.db");
    EXPECT_TRUE(QFileInfo(dir.path() + "/store/2024").isDir());
    // The folder is made but main.db must not be, or yearDatabaseFileExists() would report a year
    // that has no database yet.
    EXPECT_FALSE(QFileInfo::exists(main));
    EXPECT_EQ(ensureYearUserFormDataFilePath(dir.path(), c), dir.path() + "/store/2024/data4.db");
    EXPECT_FALSE(yearDatabaseFileExists(dir.path() + "/store", 2024));
    touch(main);
    EXPECT_TRUE(yearDatabaseFileExists(dir.path() + "/store", 2024));
}

TEST(StorageRoots, DiscoverYearsWithDatabase)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/storage";
    EXPECT_TRUE(discoverYearsWithDatabase(root).isEmpty());
    QDir().mkpath(root);
    touch(root + "/2023"); // a file, not a directory
    EXPECT_TRUE(discoverYearsWithDatabase(root).isEmpty());

    // Accepted years run from 1900 to 2200 inclusive. "02024" and "+2021" would parse as integers,
    // so a plain number conversion is not enough to reject them.
    for (const char *name : {"2200", "1899", "2201", "abc", "02024", "+2021", "2022", "1900"})
        touch(root + "/" + name + "/main.db");
    QDir().mkpath(root + "/2025"); // no main.db
    touch(root + "/2026/data0.db");
    QDir().mkpath(root + "/real2100");
    touch(root + "/real2100/main.db");
    // real2100 holds a main.db, so 2100 would qualify if links were followed.
    ASSERT_TRUE(QFile::link(root + "/real2100", root + "/2100"));

    EXPECT_EQ(discoverYearsWithDatabase(root), (QList<int>{1900, 2022, 2200}));
}

TEST(StorageRoots, PlanAfterDeletion)
{
    // The highest remaining year wins whatever the list order; the second argument counts when the
    // list is empty.
    EXPECT_EQ(planYearAfterDeletion({2023, 2025, 2024}, 2030), (YearAfterDeletionPlan{2025, false}));
    EXPECT_EQ(planYearAfterDeletion({}, 2030), (YearAfterDeletionPlan{2030, true}));
}
