/*
 * Checks copying of single files, of directory trees and of the forms folder and links.mdb of an
 * older year. Each test builds its sources in its own temporary directory, runs the copy and reads
 * the result back from disk. A single-file copy must replace an existing target and leave it
 * untouched on failure, while the two legacy copies return an empty optional when there is nothing
 * to copy.
 */
#include "shared/services/storage/file_copy.h"
#include "support/test_files.h"

#include "core/utils/app_error.h"
#include "shared/services/storage/legacy_year_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

} // namespace

TEST(FileCopy, ReplacesTargetAndCreatesParents)
{
    QTemporaryDir dir;
    writeText(dir.path() + "/a.txt", "new");
    EXPECT_EQ(copyFileReplacing(dir.path() + "/a.txt", dir.path() + "/x/y/b.txt"), dir.path() + "/x/y/b.txt");
    EXPECT_EQ(readText(dir.path() + "/x/y/b.txt"), "new");
    writeText(dir.path() + "/a.txt", "newer");
    // The target exists by now, a case that QFile::copy alone would refuse.
    copyFileReplacing(dir.path() + "/a.txt", dir.path() + "/x/y/b.txt");
    EXPECT_EQ(readText(dir.path() + "/x/y/b.txt"), "newer");
}

TEST(FileCopy, AFailedCopyKeepsTheTarget)
{
    QTemporaryDir dir;
    writeText(dir.path() + "/b.txt", "old");
    EXPECT_THROW(copyFileReplacing(dir.path() + "/missing.txt", dir.path() + "/b.txt"), AppError);
    EXPECT_EQ(readText(dir.path() + "/b.txt"), "old");
    // Nothing half-written is left beside it either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"b.txt"});
}

TEST(FileCopy, DirectoryTreeWithoutLinks)
{
    QTemporaryDir dir;
    const QString src = dir.path() + "/src";
    writeText(src + "/one.txt", "1");
    writeText(src + "/sub/two.txt", "2");
    writeText(src + "/Формы/три.txt", "3");
    QDir().mkpath(src + "/empty");
    // Both links hold absolute paths to existing entries, so a link carried over to dst would
    // still resolve there and the exists() checks below would catch it.
    ASSERT_TRUE(QFile::link(src + "/one.txt", src + "/link.txt"));
    ASSERT_TRUE(QFile::link(src + "/sub", src + "/linkdir"));

    // The target comes first here, the reverse of copyFileReplacing().
    copyDirectoryRecursive(dir.path() + "/dst", src);
    EXPECT_EQ(readText(dir.path() + "/dst/one.txt"), "1");
    EXPECT_EQ(readText(dir.path() + "/dst/sub/two.txt"), "2");
    EXPECT_EQ(readText(dir.path() + "/dst/Формы/три.txt"), "3");
    EXPECT_TRUE(QFileInfo(dir.path() + "/dst/empty").isDir());
    EXPECT_FALSE(QFileInfo(dir.path() + "/dst/link.txt").exists());
    EXPECT_FALSE(QFileInfo(dir.path() + "/dst/linkdir").exists());
}

TEST(FileCopy, LegacyFormsAndLinks)
{
    QTemporaryDir dir;
    const QString src = dir.path() + "/2024";
    const QString dst = dir.path() + "/2025";
    QDir().mkpath(src);
    EXPECT_FALSE(copyLegacyFormsDirectory(src, dst, "Test").has_value());
    EXPECT_FALSE(copyLegacyLinksMdb(src, dst, "Test").has_value());
    EXPECT_FALSE(copyLegacyFormsDirectory(dir.path() + "/missing", dst, "Test").has_value());

    writeText(src + "/forms/f.frs", "frs");
    // The source is found in any letter case, but the copy is named links.mdb in lower case.
    writeText(src + "/LINKS.MDB", "mdb");
    EXPECT_EQ(copyLegacyFormsDirectory(src, dst, "Test"), dst + "/forms");
    EXPECT_EQ(readText(dst + "/forms/f.frs"), "frs");
    EXPECT_EQ(copyLegacyLinksMdb(src, dst, "Test"), dst + "/links.mdb");
    EXPECT_EQ(readText(dst + "/links.mdb"), "mdb");

    // "Forms" wins over "forms"; the exact name wins over other letter cases.
    writeText(src + "/Forms/g.frs", "g");
    writeText(src + "/links.mdb", "exact");
    // A fresh target folder is needed: dst already holds f.frs from the first copy, which would
    // hide whether "forms" was read again.
    copyLegacyFormsDirectory(src, dir.path() + "/2026", "Test");
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/2026/forms/g.frs"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/2026/forms/f.frs"));
    copyLegacyLinksMdb(src, dst, "Test");
    EXPECT_EQ(readText(dst + "/links.mdb"), "exact");
}
