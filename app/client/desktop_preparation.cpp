#include "client/desktop_preparation.h"

#include "core/constants/app_version.h"
#include "core/utils/app_error.h"
#include "features/updates/data/legacy_backup_migration.h"
#include "features/updates/data/program_apply_reconciliation.h"
#include "features/updates/data/year_pack_install_marker.h"
#include "shared/services/logging/log_config.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

QString reportLevelTitleForId(std::optional<qint64> subReportId)
{
    if (!subReportId)
        return QStringLiteral("Годовой");
    return QStringLiteral("Подотчёт ") + QString::number(*subReportId);
}

QString storageTitleForWindow(const DatabaseStorageEntry &entry)
{
    const QString title = entry.title.trimmed();
    return title.isEmpty() ? QStringLiteral("База данных") : title;
}

QString desktopStartLogLine(const AppRuntimeConfig &settings, const QString &applicationRoot)
{
    const QString mode = settings.serverClient.isConfigured() ? QStringLiteral("online") : QStringLiteral("local");
    return QStringLiteral("Приложение запущено (") + mode + QStringLiteral("), версия=")
           + QStringLiteral(ORVANTA_VERSION) + QLatin1Char('+') + QStringLiteral(ORVANTA_BUILD_NUMBER)
           + QStringLiteral(", год=") + QString::number(settings.year) + QStringLiteral(", root=") + applicationRoot;
}

DesktopPreparationResult prepareDesktopProcess(const std::optional<QString> &applicationRoot)
{
    DesktopPreparationResult result;
    result.applicationRoot = applicationRoot ? *applicationRoot : resolveApplicationRootDirectory();
    try {
        result.settings = loadOrCreateAppRuntimeConfig(result.applicationRoot);
    } catch (const AppError &e) {
        // The settings could not say how to log: the default log keeps
        // what the JSON library said, the user reads the message.
        AppLogger::instance().init(LogConfig(), result.applicationRoot);
        AppLogger::instance().error(QStringLiteral("Не удалось прочитать настройки"), QStringLiteral("main"),
                                    e.detail().isEmpty() ? e.fullText() : e.fullText() + QLatin1Char('\n') + e.detail());
        throw;
    }
    AppLogger::instance().init(result.settings.logs, result.applicationRoot);
    AppLogger::instance().info(desktopStartLogLine(result.settings, result.applicationRoot), QStringLiteral("main"));
    // What an earlier run's program update left, then the backup folders of
    // earlier versions.
    const ProgramApplyStartupResult apply = reconcileProgramApplyOnStartup(result.applicationRoot);
    if (apply.message) {
        AppLogger::instance().info(*apply.message, QStringLiteral("main"));
        if (!apply.ok)
            result.programApplyNotice = apply.message;
    }
    // A year pack installation the last run did not finish: its year is put
    // back from its backup before the year is opened.
    (void)reconcileYearPackInstallOnStartup(result.applicationRoot);
    const LegacyBackupMigrationResult backups = migrateLegacyBackups(result.applicationRoot);
    if (const auto summary = backups.summaryMessage())
        AppLogger::instance().info(*summary, QStringLiteral("main"));
    return result;
}
