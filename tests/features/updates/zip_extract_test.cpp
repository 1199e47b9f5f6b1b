/*
 * Builds small zip archives with hostile or ordinary entry names, unpacks them with the extraction
 * service and looks at what ended up on disk. It also checks how archives that cannot be read are
 * reported, and how the real root of an unpacked program package is found. Each test works in its
 * own temporary folder, which is removed when the test ends.
 */
#include "core/utils/app_error.h"
#include "features/updates/data/zip_extract_service.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

namespace {

// A name ending in a slash makes a folder. For a link, the content is the path the link points to.
struct Entry {
    const char *name;
    QByteArray content; // ignored for folders
    bool link = false;
};

// Writes a zip with exactly the given entries, names as given.
void writeZip(const QString &path, const std::vector<Entry> &entries)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    // libzip does not copy these buffers and reads them only in zip_close(), so they must live
    // until then. When the vector grows it moves the QByteArray objects but not their heap data,
    // so pointers already handed out stay valid.
    std::vector<QByteArray> keep;
    for (const Entry &e : entries) {
        const QByteArray name(e.name);
        if (name.endsWith('/')) {
            zip_dir_add(z, e.name, ZIP_FL_ENC_UTF_8);
            continue;
        }
        keep.push_back(e.content);
        zip_source_t *src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = zip_file_add(z, e.name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << e.name;
        // Unix keeps the file mode in the upper 16 bits of the external attributes. Octal 0120777
        // is 0xA1FF, so the stored value is 0xA1FF0000, which marks the entry as a symbolic link.
        if (e.link)
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    // The archive is written to disk here; the calls before it only queue the entries.
    ASSERT_EQ(zip_close(z), 0);
}

} // namespace

TEST(ZipExtractTest, EntriesNeverLeaveTheDestination)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("p.zip");
    // Two levels deep, so that an entry such as ../x.txt would land in out, still inside the
    // temporary folder, where the test can look for it.
    const QString dest = dir.filePath("out/inner");
    writeZip(zip, {{"a.txt", "A"},
                   {"../x.txt", "X"},
                   {"sub/../../y.txt", "Y"},
                   {"/abs.txt", "abs"},
                   {"c:/d.txt", "d"},
                   {"link", "/etc/passwd", true},
                   {"a/b/", {}},
                   {"deep/f.txt", "F"},
                   {"  ", "blank"}});
    // One existing file shares its name with an entry and must be overwritten; the other is not in
    // the archive and must survive.
    writeText(dest + "/a.txt", "old");
    writeText(dest + "/keep.txt", "keep");
    ZipExtractService().extractZipToDirectory(dest, zip);
    EXPECT_EQ(readText(dest + "/a.txt"), QByteArray("A"));
    EXPECT_EQ(readText(dest + "/keep.txt"), QByteArray("keep"));
    // This entry comes after the rejected ones, so a bad name is skipped without stopping the
    // extraction.
    EXPECT_EQ(readText(dest + "/deep/f.txt"), QByteArray("F"));
    EXPECT_TRUE(QDir(dest + "/a/b").exists());
    EXPECT_FALSE(QFile::exists(dir.filePath("out/x.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("y.txt")));
    EXPECT_FALSE(QFile::exists(dest + "/link"));
    // exists() follows links and is also false for a dangling one, so the link itself is checked
    // separately.
    EXPECT_FALSE(QFileInfo(dest + "/link").isSymLink());
    EXPECT_FALSE(QFile::exists(dest + "/c:/d.txt"));
}

TEST(ZipExtractTest, UnreadableArchivesFail)
{
    QTemporaryDir dir;
    writeText(dir.filePath("bad.zip"), "not a zip");
    // A file that is not a zip and a file that is not there both end in AppError.
    EXPECT_THROW(ZipExtractService().extractZipToDirectory(dir.filePath("o"), dir.filePath("bad.zip")), AppError);
    EXPECT_THROW(ZipExtractService().extractZipToDirectory(dir.filePath("o"), dir.filePath("missing.zip")), AppError);
}

// The root moves down one level only when the top holds a single folder and nothing else, and that
// folder contains the program. In the other cases here the given path comes back unchanged.
TEST(ZipExtractTest, ContentRootOfAProgramPackage)
{
    QTemporaryDir dir;
    const QString one = dir.filePath("one");
    writeText(one + "/orvanta-1.5/orvanta", "bin");
    EXPECT_EQ(resolveProgramStagingContentRoot(one), one + "/orvanta-1.5");
    // The same tree with one extra file beside the folder no longer qualifies.
    writeText(one + "/readme.txt", "r");
    EXPECT_EQ(resolveProgramStagingContentRoot(one), one);

    const QString two = dir.filePath("two");
    writeText(two + "/a/orvanta", "bin");
    writeText(two + "/b/x", "x");
    EXPECT_EQ(resolveProgramStagingContentRoot(two), two);

    const QString plain = dir.filePath("plain");
    // A single folder without the program in it is not entered.
    writeText(plain + "/a/x", "x");
    EXPECT_EQ(resolveProgramStagingContentRoot(plain), plain);

    const QString top = dir.filePath("top");
    writeText(top + "/orvanta.exe", "bin");
    EXPECT_EQ(resolveProgramStagingContentRoot(top), top);
    // A path that does not exist is returned as given, without an error.
    EXPECT_EQ(resolveProgramStagingContentRoot(dir.filePath("none")), dir.filePath("none"));
}
