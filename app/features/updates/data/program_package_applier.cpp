#include "features/updates/data/program_package_applier.h"

#include "core/utils/app_error.h"
#include "features/updates/data/local_update_archive_inspector.h"
#include "features/updates/data/persisted_update_state.h"
#include "shared/services/backup/directory_zip_backup.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <thread>

namespace {

const QString kTag = QStringLiteral("ProgramUpdate");

} // namespace

ProgramPackageApplier::ProgramPackageApplier(UpdatePaths paths, std::shared_ptr<ProgramUpdateService> programService)
    : _paths(std::move(paths)),
      _programService(programService ? std::move(programService) : std::make_shared<ProgramUpdateService>(_paths))
{
}

void ProgramPackageApplier::applyZipAndScheduleRestart(const QString &executablePath, bool waitForScriptAndExit,
                                                       const QString &currentVersion, const QString &targetVersion,
                                                       const QString &zipPath,
                                                       const QStringList &restartArguments) const
{
    const QString target = targetVersion.trimmed();
    // The version names the staging folder and the package's files: it is
    // checked before anything is written, not halfway through.
    UpdatePaths::requireSingleFileName(target);
    const QString staging = _paths.stagingProgramVersion(target);
    // A package is unpacked into the program folder and handed to every
    // client: its bounds are checked before it is published or unpacked.
    LocalUpdateArchiveInspector().requireSafeFile(zipPath);

    _programService->publishDistributedProgramPackage(target, zipPath);

    // The same version applied again is unpacked into an empty folder, never
    // over the files of the earlier attempt.
    const QString stagingParent = QFileInfo(staging).absolutePath();
    if (!QDir().mkpath(stagingParent))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(stagingParent));
    if (QFileInfo::exists(staging) && !QDir(staging).removeRecursively())
        throw AppError::io(QStringLiteral("Не удалось удалить каталог %1").arg(staging));
    if (!QDir().mkpath(staging))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(staging));
    _zip.extractZipToDirectory(staging, zipPath);
    const QString contentRoot = resolveProgramStagingContentRoot(staging);

    PersistedUpdateState state = PersistedUpdateState::load(_paths);
    state.pendingTargetProgramVersion = target;
    state.save(_paths);

    qint64 scriptPid = 0;
    try {
        const QString backup = DirectoryZipBackup(BackupPaths(_paths.applicationRoot())).zipProgramDirectory();
        AppLogger::instance().info(QStringLiteral("Бэкап программы → %1").arg(backup), kTag);
        scriptPid = _programService->scheduleApplyAndRestart(executablePath, restartArguments, contentRoot, target);
    } catch (...) {
        // No script runs for this version: a pending version left behind
        // would only report, at the next start, an update that was never
        // begun.
        clearPendingVersion();
        throw;
    }
    ProgramProcessControl &processes = _programService->processes();
    AppLogger::instance().info(QStringLiteral("Обновление программы запланировано: %1 → %2; pid=%3 exe=%4 log=%5")
                                   .arg(currentVersion, target)
                                   .arg(processes.processId())
                                   .arg(executablePath, _paths.lastApplyLogPath()),
                               kTag);
    if (!waitForScriptAndExit)
        return;

    if (waitForApplyLog()) {
        AppLogger::instance().info(
            QStringLiteral("Apply-скрипт стартовал, завершение процесса (pid=%1)").arg(processes.processId()), kTag);
        processes.endProcess(0);
        return;
    }
    // Given up: the script must not act later behind the user's back, after
    // the program has told them the update was cancelled.
    _programService->cancelScheduledApply(scriptPid);
    clearPendingVersion();
    throw AppError::io(QStringLiteral("Apply-скрипт не стартовал за 15 с (нет %1). Обновление отменено, процесс не "
                                      "завершался. Повторите установку.")
                           .arg(_paths.lastApplyLogPath()));
}

void ProgramPackageApplier::applyBytesAndScheduleRestart(const QString &executablePath,
                                                         const QString &currentVersion, const QString &targetVersion,
                                                         const QByteArray &packageBytes) const
{
    const QString target = targetVersion.trimmed();
    UpdatePaths::requireSingleFileName(target);
    // Refused before a byte of it is kept on disk.
    LocalUpdateArchiveInspector().requireSafeBytes(packageBytes, QStringLiteral("program_") + target + QStringLiteral(".zip"));
    const QString dir = _paths.downloadDir();
    if (!QDir().mkpath(dir))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(dir));
    const QString zipPath = dir + QStringLiteral("/program_") + target + QStringLiteral(".zip");
    QSaveFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(packageBytes) != packageBytes.size() || !file.commit())
        throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(zipPath, file.errorString()));
    applyZipAndScheduleRestart(executablePath, false, currentVersion, target, zipPath, {QStringLiteral("--serv")});
}

bool ProgramPackageApplier::waitForApplyLog() const
{
    const auto deadline = std::chrono::steady_clock::now() + _applyLogTimeout;
    const QString log = _paths.lastApplyLogPath();
    for (;;) {
        const QFileInfo info(log);
        if (info.isFile() && info.size() > 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

void ProgramPackageApplier::clearPendingVersion() const
{
    try {
        PersistedUpdateState state = PersistedUpdateState::load(_paths);
        if (!state.pendingTargetProgramVersion)
            return;
        state.pendingTargetProgramVersion.reset();
        state.save(_paths);
    } catch (const std::exception &e) {
        AppLogger::instance().warning(
            QStringLiteral("Не удалось снять ожидаемую версию обновления: ") + exceptionText(e), kTag);
    }
}
