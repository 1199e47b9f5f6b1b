/*
 * Runs the zip backup code on small trees built in a temporary directory and checks where each
 * archive lands, what it holds and what is left on disk after a failure. Archives are read back
 * with libzip into a sorted map, so the tests compare entry names and bytes. A time is passed in
 * wherever a complete file name is compared, since the name is built from it. The path tests work
 * on strings alone. The last test covers zipping a year and then deleting it, where the folder may
 * go only after its zip has been written.
 */
#include "shared/services/backup/directory_zip_backup.h"
#include "support/test_files.h"

#include "core/utils/app_error.h"
#include "shared/services/storage/year_directory_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zip.h>

namespace {

// Looking up a name that is not in the map gives a default ZipEntry, so a missing file shows up as
// empty content and not as a crash.
struct ZipEntry {
    QByteArray content;
    zip_uint16_t method = 0;
    time_t mtime = 0;
    bool operator==(const ZipEntry &) const = default;
};

// Entry name -> contents, read back through libzip.
QMap<QString, ZipEntry> readZip(const QString &path)
{
    // QMap sorts by key, so callers list the expected names in sorted order; the order inside the
    // archive is not checked.
    QMap<QString, ZipEntry> out;
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    EXPECT_NE(za, nullptr) << "cannot open " << path.toStdString() << " error " << err;
    // EXPECT_NE records the failure but carries on, so this return keeps a null handle away from
    // the libzip calls below.
    if (!za)
        return out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        ZipEntry e;
        e.method = st.comp_method;
        e.mtime = st.mtime;
        if (zip_file_t *f = zip_fopen_index(za, zip_uint64_t(i), 0)) {
            // Sized from the entry's stat and filled with zeros: a short read leaves zeros at the
            // end, and the comparison with the expected text fails.
            QByteArray buf(qsizetype(st.size), '\0');
            if (st.size > 0)
                zip_fread(f, buf.data(), st.size);
            zip_fclose(f);
            e.content = buf;
        }
        out.insert(QString::fromUtf8(st.name), e);
    }
    zip_close(za);
    return out;
}

// The date is fixed at 5 March 2024, so at(7, 8, 9) appears in file names as 20240305070809.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2024, 3, 5), QTime(h, m, s));
}

// Each test gets a new temporary directory, with the program root and the storage side by side in
// it. The storage's Cyrillic folder name becomes part of the backup path.
class ZipBackupTest : public ::testing::Test {
protected:
    QString root() const { return _dir.path() + "/app"; }
    QString storage() const { return _dir.path() + "/Данные"; }
    QString yearDir() const { return storage() + "/2024"; }
    DirectoryZipBackup backup() const { return DirectoryZipBackup(BackupPaths(root())); }

    QTemporaryDir _dir;
};

} // namespace

TEST(BackupPathsTest, Layout)
{
    // The trailing slash must not survive into the results: "/app/" gives "/app/backups" with a
    // single separator.
    const BackupPaths p("/app/");
    EXPECT_EQ(p.rootDir(), "/app/backups");
    EXPECT_EQ(p.databaseDir(), "/app/backups/database");
    EXPECT_EQ(p.databaseYearDir("/srv/Данные", 2024), "/app/backups/database/Данные/2024");
    EXPECT_EQ(p.yearBackupZipPath("delete", at(7, 8, 9), "/srv/Данные", 2024),
              "/app/backups/database/Данные/2024/20240305070809_delete.zip");
    EXPECT_EQ(p.programDir(), "/app/backups/program");
    EXPECT_EQ(p.programBackupZipPath(at(23, 59, 0)), "/app/backups/program/20240305235900_update.zip");
    EXPECT_EQ(p.oldDir(), "/app/backups/old");
    EXPECT_EQ(p.legacyUpdatesBackupsDir(), "/app/updates/backups");
    EXPECT_EQ(p.legacyUpdatesYearBackupsDir(), "/app/updates/backups/year");
    EXPECT_EQ(p.legacyUpdatesProgramBackupsDir(), "/app/updates/backups/program");
    // The year is not padded to four digits, so year 987 gives 13 characters instead of 14.
    EXPECT_EQ(BackupPaths::formatBackupTimestamp(QDateTime(QDate(987, 1, 2), QTime(0, 0, 0))), "9870102000000");
    // The operation becomes part of the file name, so one holding a path separator is refused.
    EXPECT_THROW(p.yearBackupZipPath("../x", at(1, 1, 1), "/srv/a", 2024), AppError);
}

TEST(BackupPathsTest, StorageFolderName)
{
    struct Case {
        QString root;
        QString name; // empty: refused
    };
    // The root is trimmed, backslashes count as separators and dots are resolved before the last
    // name is taken: " /srv/a/b/.. " becomes "/srv/a" and gives "a". The file system root has no
    // name of its own and gets "_root", while paths that resolve to no folder name throw.
    const Case cases[] = {
        {"D:\\Данные\\ ", "Данные"}, {"/srv/x/", "x"}, {" /srv/a/b/.. ", "a"}, {"/", "_root"},
        {"", ""}, {"   ", ""}, {".", ""}, {"..", ""}, {"../..", ""},
    };
    for (const auto &c : cases) {
        if (c.name.isEmpty()) {
            try {
                BackupPaths::storageFolderName(c.root);
                ADD_FAILURE() << c.root.toStdString();
            } catch (const AppError &e) {
                EXPECT_EQ(e.message(), "Некорректный путь хранилища для бэкапа: " + c.root);
            }
        } else {
            EXPECT_EQ(BackupPaths::storageFolderName(c.root), c.name) << c.root.toStdString();
        }
    }
    // Storages with the same last folder name share their backup folder.
    const BackupPaths p("/app");
    EXPECT_EQ(p.databaseYearDir("/a/Данные", 2024), p.databaseYearDir("/b/Данные", 2024));
}

TEST_F(ZipBackupTest, MissingYearFolderWritesNothing)
{
    EXPECT_FALSE(backup().zipYearDirectory("delete", storage(), 2024, yearDir()).has_value());
    // The source has to be checked before any destination folder is made, or an empty backups tree
    // would stay behind.
    EXPECT_FALSE(QFileInfo::exists(root() + "/backups"));
}

TEST_F(ZipBackupTest, YearBackupHoldsTheTreeWithoutItsOwnFolderName)
{
    writeText(yearDir() + "/main.db", QByteArray(5000, 'm'));
    writeText(yearDir() + "/forms/Ф1.frs", "форма");
    QDir().mkpath(yearDir() + "/forms/empty");
    writeText(_dir.path() + "/outside.txt", "secret");
    ASSERT_TRUE(QFile::link(_dir.path() + "/outside.txt", yearDir() + "/out.txt"));
    ASSERT_TRUE(QFile::link(yearDir() + "/forms", yearDir() + "/again"));
    ASSERT_TRUE(QFile::link(yearDir() + "/forms/Ф1.frs", yearDir() + "/inner.frs"));
    // Set after the file is written, because writing would change the time again. The zip format's
    // basic time field counts in steps of two seconds, so an even value comes back unchanged.
    struct utimbuf times{1700000000, 1700000000};
    ASSERT_EQ(::utime(QFile::encodeName(yearDir() + "/main.db").constData(), &times), 0);

    const auto zip = backup().zipYearDirectory("delete", storage(), 2024, yearDir(), at(10, 0, 0));
    ASSERT_TRUE(zip.has_value());
    EXPECT_EQ(*zip, root() + "/backups/database/Данные/2024/20240305100000_delete.zip");
    EXPECT_FALSE(QFileInfo::exists(*zip + ".partial"));

    const auto entries = readZip(*zip);
    // Links leading out of the folder and links to folders are left out; a
    // link to a file inside is followed.
    EXPECT_EQ(entries.keys(), (QStringList{"forms/", "forms/empty/", "forms/Ф1.frs", "inner.frs", "main.db"}));
    EXPECT_EQ(entries["inner.frs"].content, QByteArray("форма"));
    EXPECT_EQ(entries["main.db"].content, QByteArray(5000, 'm'));
    EXPECT_EQ(entries["main.db"].method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries["main.db"].mtime, 1700000000);
    EXPECT_EQ(entries["forms/Ф1.frs"].content, QByteArray("форма"));
}

TEST_F(ZipBackupTest, SameNameIsReplacedAndPartialRemoved)
{
    writeText(yearDir() + "/a.txt", "first");
    const auto first = backup().zipYearDirectory("update", storage(), 2024, yearDir(), at(1, 2, 3));
    writeText(yearDir() + "/a.txt", "second");
    // Stands at the second run's temporary name, because both runs use the same operation and time
    // and so the same target path.
    writeText(*first + ".partial", "left by an interrupted backup");
    const auto second = backup().zipYearDirectory("update", storage(), 2024, yearDir(), at(1, 2, 3));
    EXPECT_EQ(first, second);
    EXPECT_FALSE(QFileInfo::exists(*second + ".partial"));
    EXPECT_EQ(readZip(*second)["a.txt"].content, QByteArray("second"));
    EXPECT_EQ(QDir(QFileInfo(*second).absolutePath()).entryList(QDir::Files).size(), 1);
}

TEST_F(ZipBackupTest, EmptyFolderGivesAValidEmptyZip)
{
    QDir().mkpath(yearDir());
    const auto zip = backup().zipYearDirectory("delete", storage(), 2024, yearDir(), at(1, 1, 1));
    // An existing but empty folder still yields a path; only a missing one yields no value.
    ASSERT_TRUE(zip.has_value());
    int err = 0;
    // By default libzip writes no file for an archive without entries, which makes the empty
    // folder a case of its own. ZIP_CHECKCONS adds stricter consistency checks on opening.
    zip_t *za = zip_open(QFile::encodeName(*zip).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(za, nullptr) << err;
    EXPECT_EQ(zip_get_num_entries(za, 0), 0);
    zip_close(za);
}

TEST_F(ZipBackupTest, FailureLeavesNoPartialFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    writeText(yearDir() + "/locked.bin", "x");
    // With mode 0 the file is still listed in its folder but cannot be opened, so the backup meets
    // an error on existing input.
    ASSERT_EQ(::chmod(QFile::encodeName(yearDir() + "/locked.bin").constData(), 0), 0);
    EXPECT_THROW(backup().zipYearDirectory("delete", storage(), 2024, yearDir(), at(2, 2, 2)), AppError);
    const QString dir = root() + "/backups/database/Данные/2024";
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ::chmod(QFile::encodeName(yearDir() + "/locked.bin").constData(), 0600);
}

TEST_F(ZipBackupTest, ProgramBackupLeavesOutTheData)
{
    writeText(root() + "/orvanta", "bin");
    writeText(root() + "/orvanta.config.json", "{}");
    writeText(root() + "/orvanta.log", "log");
    writeText(root() + "/orvanta.log.old", "old");
    writeText(root() + "/database/2024/main.db", "db");
    writeText(root() + "/updates/state/update_state.json", "{}");
    // The new archive is itself written below backups, so leaving that folder out also keeps the
    // zip from packing itself.
    writeText(root() + "/backups/database/x.zip", "zip");
    // Names are matched by case, so "Backups" is ordinary content. This needs a file system that
    // keeps the two spellings apart.
    writeText(root() + "/Backups/keep.txt", "kept");
    // The log is left out by its place directly under the root; the same name in a subfolder is
    // kept.
    writeText(root() + "/lib/orvanta.log", "kept too");
    const QString zip = backup().zipProgramDirectory(at(3, 3, 3));
    EXPECT_EQ(zip, root() + "/backups/program/20240305030303_update.zip");
    EXPECT_EQ(readZip(zip).keys(), (QStringList{"Backups/", "Backups/keep.txt", "lib/", "lib/orvanta.log", "orvanta"}));

    // A missing program folder is an error, unlike a missing year folder, which gives an empty
    // result.
    const DirectoryZipBackup missing{BackupPaths(_dir.path() + "/nowhere")};
    try {
        missing.zipProgramDirectory();
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "Каталог программы не найден: " + _dir.path() + "/nowhere");
    }
}

TEST_F(ZipBackupTest, WholeDirectoryContents)
{
    writeText(_dir.path() + "/old/deleted-2020/main.db", "x");
    // The target's parent folders do not exist yet, so the call has to create them.
    backup().zipDirectoryContents(_dir.path() + "/old/deleted-2020", root() + "/backups/old/deleted/deleted-2020.zip");
    EXPECT_EQ(readZip(root() + "/backups/old/deleted/deleted-2020.zip").keys(), QStringList{"main.db"});
}

TEST_F(ZipBackupTest, YearDeletionZipsThenRemoves)
{
    EXPECT_FALSE(backupAndDeleteYearDirectory(root(), storage(), 2024).has_value());
    EXPECT_FALSE(QFileInfo::exists(root() + "/backups"));

    writeText(yearDir() + "/main.db", "db");
    const auto zip = backupAndDeleteYearDirectory(root(), storage(), 2024);
    ASSERT_TRUE(zip.has_value());
    EXPECT_FALSE(QFileInfo::exists(yearDir()));
    // No time can be passed here, so just the end of the name is predictable.
    EXPECT_TRUE(zip->endsWith("_delete.zip"));
    EXPECT_EQ(readZip(*zip)["main.db"].content, QByteArray("db"));

    // A zip that cannot be written leaves the year alone.
    writeText(yearDir() + "/main.db", "db");
    // The folder must go first so that a plain file can take its name; the backup then cannot
    // create its directories and throws before the year is deleted.
    QDir(root() + "/backups").removeRecursively();
    writeText(root() + "/backups", "a file in the way");
    EXPECT_THROW(backupAndDeleteYearDirectory(root(), storage(), 2024), AppError);
    EXPECT_TRUE(QFileInfo::exists(yearDir() + "/main.db"));
}
