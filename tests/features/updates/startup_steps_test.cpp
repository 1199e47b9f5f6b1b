#include "client/desktop_preparation.h"
#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/year_pack_install_marker.h"
#include "shared/services/export/zip_bytes.h"
#include "shared/services/logging/app_logger.h"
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
    // The log is written behind the callers: what was logged is on disk once flushed.
    AppLogger::instance().flush();
    const QByteArray log = readText(root.filePath("orvanta.log"));
    EXPECT_TRUE(log.contains("Миграция старых бэкапов: перенесено=1, пропущено=0, ошибок=0"));
}

// A year pack installation the last run did not finish is settled by the
// preparation, before the program opens the year.
TEST(UpdateStartupStepsTest, PreparationPutsBackAYearLeftHalfInstalled)
{
    QTemporaryDir root;
    const QString year = root.filePath("database/2025");
    const QString backup = root.filePath("backups/database/20250101000000_update.zip");
    writeText(backup, buildZipBytes({{QStringLiteral("main.db"), "whole"}}));
    writeText(year + "/main.db", "half");
    writeText(year + "/forms/new.docx", "new");
    YearPackInstallMarker marker;
    marker.year = 2025;
    marker.yearDirectory = year;
    marker.backupZip = backup;
    marker.save(UpdatePaths(root.path()));

    prepareDesktopProcess(root.path());
    EXPECT_EQ(readText(year + "/main.db"), QByteArray("whole"));
    EXPECT_FALSE(QFile::exists(year + "/forms/new.docx"));
    EXPECT_FALSE(YearPackInstallMarker::load(UpdatePaths(root.path())));
    EXPECT_TRUE(takeYearPackInstallNotice(UpdatePaths(root.path())));
}
