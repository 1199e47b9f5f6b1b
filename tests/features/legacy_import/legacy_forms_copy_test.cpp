/*
 * Checks that the forms folder and the links database of a legacy year are found whatever the case
 * of their names, and copied into a year directory under lower-case names. A copy gives the path
 * it wrote, or nothing when the source has nothing to copy.
 */
#include "shared/services/storage/legacy_year_files.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LegacyFormsCopy, FindsAndCopiesTheFormsFolderAndLinks)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("old"));
    const QString target = dir.filePath(QStringLiteral("2019"));
    writeText(source + QStringLiteral("/Forms/a.frm"), "A");
    writeText(source + QStringLiteral("/Forms/sub/b.frm"), "B");
    // Needs a file system that tells Forms from forms, else the two would be one folder. With both
    // present the capitalised one is taken, and the twin's file must not reach the target.
    writeText(source + QStringLiteral("/forms/other.frm"), "lower-case twin");
    writeText(source + QStringLiteral("/LINKS.MDB"), "links");
    // Already in the target before the copy: copying merges into the folder and does not clear it.
    writeText(target + QStringLiteral("/forms/extra.frm"), "kept");

    EXPECT_EQ(findLegacyFormsDirectory(source, QStringLiteral("Test")), source + QStringLiteral("/Forms"));
    EXPECT_EQ(findLegacyLinksMdb(source, QStringLiteral("Test")), source + QStringLiteral("/LINKS.MDB"));
    EXPECT_EQ(copyLegacyFormsDirectory(source, target, QStringLiteral("Test")), target + QStringLiteral("/forms"));
    EXPECT_EQ(readText(target + QStringLiteral("/forms/sub/b.frm")), QByteArray("B"));
    EXPECT_EQ(readText(target + QStringLiteral("/forms/extra.frm")), QByteArray("kept"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/forms/other.frm")));
    // a.frm and sub/b.frm from the copy, and extra.frm that was there before.
    EXPECT_EQ(countFilesInTree(target + QStringLiteral("/forms")), 3);
    EXPECT_EQ(copyLegacyLinksMdb(source, target, QStringLiteral("Test")), target + QStringLiteral("/links.mdb"));
    EXPECT_EQ(readText(target + QStringLiteral("/links.mdb")), QByteArray("links"));
    // Sorted by character code, which puts the capitals F and L before the small f.
    EXPECT_EQ(listSiblingNamesForLog(source), QStringLiteral("Forms (directory), LINKS.MDB (file), forms (directory)"));
}

TEST(LegacyFormsCopy, NothingToCopyIsNoError)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    // An empty source and one that does not exist are treated alike.
    for (const QString &source : {empty, dir.filePath(QStringLiteral("missing"))}) {
        EXPECT_FALSE(copyLegacyFormsDirectory(source, dir.filePath("t"), QStringLiteral("Test")));
        EXPECT_FALSE(copyLegacyLinksMdb(source, dir.filePath("t"), QStringLiteral("Test")));
    }
    // The target directory is not created when there is nothing to put in it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("t")));
    EXPECT_EQ(listSiblingNamesForLog(empty), QStringLiteral("(пусто)"));
    EXPECT_EQ(countFilesInTree(dir.filePath(QStringLiteral("missing"))), 0);
}
