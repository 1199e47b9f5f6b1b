/*
 * Runs the preparation step of a desktop start in a temporary directory and looks at what it
 * leaves on disk: the settings file and the log. One test starts with nothing there, the other
 * with a settings file that must be refused and kept.
 */
#include "client/desktop_preparation.h"
#include "core/utils/app_error.h"
#include "shared/services/config/app_runtime_config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened reads as empty, so a missing log fails the text checks below, which
// print what was read.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DesktopPreparation, FirstStartCreatesSettingsAndLogsLocalStart)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const DesktopPreparationResult result = prepareDesktopProcess(root.path());

    EXPECT_EQ(result.applicationRoot, root.path());
    EXPECT_TRUE(result.settings.databases.isEmpty());
    EXPECT_FALSE(result.programApplyNotice.has_value());
    EXPECT_TRUE(QFile::exists(appRuntimeConfigFilePath(root.path())));

    const QString log = QString::fromUtf8(readFile(QDir(root.path()).filePath(QStringLiteral("orvanta.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Приложение запущено (local), версия=1.3.14+"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(", root=") + root.path())) << log.toStdString();
}

TEST(DesktopPreparation, SettingsRootNotAnObjectFails)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QFile file(appRuntimeConfigFilePath(root.path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON with an array at the root, so the refusal comes from the check of the root
    // and not from a syntax error.
    file.write("[1, 2]");
    // Closing flushes the buffered bytes, so the preparation reads the whole text.
    file.close();

    try {
        prepareDesktopProcess(root.path());
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Invalid orvanta.config.json: root must be object")))
            << e.message().toStdString();
    }
    // The file is left as it was.
    EXPECT_EQ(readFile(appRuntimeConfigFilePath(root.path())), QByteArray("[1, 2]"));
}
