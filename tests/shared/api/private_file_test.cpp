/*
 * Checks on a real temporary directory that a private file is replaced whole with owner-only
 * rights, and that the credential directory moves elsewhere when the given one can't be written.
 */
#include "shared/api/private_file.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(PrivateFile, WritesWholeFilesOfMode0600AndReplacesThem)
{
    QTemporaryDir dir;
    // The directories a and b don't exist yet, so the writer has to create them.
    const QString path = QDir(dir.path()).filePath("a/b/secret.json");
    private_file::writeAtomically(path, "first");
    private_file::writeAtomically(path, "second");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"secret.json"});

    // A regular file can't serve as a directory, so writing below it must fail.
    const QString blocked = QDir(dir.path()).filePath("file");
    private_file::writeAtomically(blocked, "x");
    EXPECT_THROW(private_file::writeAtomically(QDir(blocked).filePath("inside.json"), "y"), AppError);
}

TEST(PrivateFile, CredentialDirectoryFallsBackForReadOnlyRoots)
{
    QTemporaryDir dir;
    EXPECT_EQ(private_file::credentialDirectory("  "), QString());
    EXPECT_EQ(private_file::credentialDirectory(dir.path()), dir.path());
    const QString readOnly = QDir(dir.path()).filePath("ro");
    QDir().mkpath(readOnly);
    ::chmod(QFile::encodeName(readOnly).constData(), 0500);
    // Root may write whatever the mode says, and the fallback would then not happen.
    if (QFileInfo(readOnly).isWritable())
        GTEST_SKIP() << "running with rights that write anywhere";
    // Keeps the fallback inside the temporary directory instead of the user's own configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(dir.path()).filePath("config")));
    EXPECT_EQ(private_file::credentialDirectory(readOnly), QDir(dir.path()).filePath("config/orvanta"));
    qunsetenv("XDG_CONFIG_HOME");
    ::chmod(QFile::encodeName(readOnly).constData(), 0700);
}
