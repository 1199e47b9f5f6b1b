#include "client/desktop_preparation.h"
#include "features/updates/data/persisted_update_state.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The desktop preparation settles a failed program update into its notice
// and moves old backup folders into zips before the program opens a year.
TEST(UpdateStartupStepsTest, PreparationReconcilesAndMigrates)
{
    QTemporaryDir root;
    const UpdatePaths paths(root.path());
    PersistedUpdateState state;
    state.pendingTargetProgramVersion = QStringLiteral("99.0.0");
    state.save(paths);
    writeText(root.filePath("backups/deleted-2019/main.db"), "m");

    const DesktopPreparationResult prepared = prepareDesktopProcess(root.path());
    ASSERT_TRUE(prepared.programApplyNotice);
    EXPECT_TRUE(prepared.programApplyNotice->startsWith(QStringLiteral("Обновление до 99.0.0 не применилось")));
    EXPECT_EQ(PersistedUpdateState::load(paths).pendingTargetProgramVersion, std::nullopt);
    EXPECT_TRUE(QFile::exists(root.filePath("backups/old/deleted/deleted-2019.zip")));
    EXPECT_FALSE(QDir(root.filePath("backups/deleted-2019")).exists());
    const QByteArray log = readText(root.filePath("orvanta.log"));
    EXPECT_TRUE(log.contains("Миграция старых бэкапов: перенесено=1, пропущено=0, ошибок=0"));
}
