/*
 * Compares the version now running with what the update state expects and with the result file of
 * the apply script, and turns the outcome into a flag and a message. One branch at most is taken:
 * a pending version is settled first, then a stale installed version, then a bare failure report.
 * The state is saved only when a branch changed it, and the result file is removed after that, so
 * one result is reported once.
 */
#include "features/updates/data/program_apply_reconciliation.h"

#include "core/constants/app_version.h"
#include "core/utils/app_error.h"
#include "features/updates/data/persisted_update_state.h"
#include "features/updates/data/updates_wire.h"
#include "features/updates/domain/update_versions.h"
#include "shared/services/logging/app_logger.h"

#include <QDateTime>
#include <QFile>

namespace {

const QString kTag = QStringLiteral("ProgramApply");

// A missing file and an unreadable one look alike to the caller; only the second leaves a warning
// in the log.
std::optional<updates_wire::ApplyResultFile> readApplyResult(const UpdatePaths &paths)
{
    QFile file(paths.applyResultPath());
    if (!file.exists())
        return std::nullopt;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw AppError::io(file.errorString());
        QByteArray bytes = file.readAll();
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        return updates_wire::applyResultFromFileText(bytes);
    } catch (const std::exception &e) {
        AppLogger::instance().warning(QStringLiteral("Не удалось прочитать apply_result.json: ") + exceptionText(e), kTag);
        return std::nullopt;
    }
}

// An unreadable state must not stop the start: it is kept aside for a
// look by hand and the start goes on with an empty one.
PersistedUpdateState loadOrSetAside(const UpdatePaths &paths)
{
    try {
        return PersistedUpdateState::load(paths);
    } catch (const std::exception &e) {
        // The time in the name, to the second, keeps files set aside at different starts apart.
        const QString aside = paths.stateFilePath() + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        // A failed rename only leaves the new name out of the log line; the start goes on either
        // way.
        const bool moved = QFile::rename(paths.stateFilePath(), aside);
        AppLogger::instance().error(QStringLiteral("Файл состояния обновлений не читается%1")
                                        .arg(moved ? QStringLiteral(", отложен как ") + aside : QString()),
                                    kTag, exceptionText(e));
        return {};
    }
}

} // namespace

ProgramApplyStartupResult reconcileProgramApplyOnStartup(const QString &applicationRoot)
{
    return reconcileProgramApplyOnStartup(applicationRoot, QStringLiteral(ORVANTA_VERSION).trimmed());
}

ProgramApplyStartupResult reconcileProgramApplyOnStartup(const QString &applicationRoot, const QString &runningVersion)
{
    const UpdatePaths paths(applicationRoot);
    PersistedUpdateState state = loadOrSetAside(paths);
    const QString running = runningVersion.trimmed();
    const std::optional<updates_wire::ApplyResultFile> result = readApplyResult(paths);
    std::optional<QString> pending;
    // A blank version counts as no pending update.
    if (state.pendingTargetProgramVersion && !state.pendingTargetProgramVersion->trimmed().isEmpty())
        pending = state.pendingTargetProgramVersion->trimmed();

    bool changed = false;
    bool pendingFailed = false;
    std::optional<QString> message;
    const QString logLine = QStringLiteral("Журнал: ") + paths.lastApplyLogPath();
    // The running version decides here, not the script's result: a match confirms the update even
    // when the result file reports a failure.
    if (pending && programVersionsMatch(*pending, running)) {
        state.lastInstalledProgramManifestVersion = *pending;
        state.pendingTargetProgramVersion.reset();
        AppLogger::instance().info(QStringLiteral("Обновление программы до %1 подтверждено.").arg(*pending), kTag);
        changed = true;
    } else if (pending) {
        QString reason;
        if (!result) {
            reason = QStringLiteral("результат apply не найден");
        } else {
            // With okText "false", exit code text "5" and no detail the reason reads "ok=false;
            // code=5".
            QStringList parts;
            parts << QStringLiteral("ok=") + result->okText;
            if (result->exitCodeText)
                parts << QStringLiteral("code=") + *result->exitCodeText;
            if (!result->detail.isEmpty())
                parts << result->detail;
            reason = parts.join(QStringLiteral("; "));
        }
        state.pendingTargetProgramVersion.reset();
        // Say 2.0 was pending and also recorded as installed while 1.9 runs: left in place, the
        // record would reach the next branch at the following start and be reported a second time.
        if (state.lastInstalledProgramManifestVersion
            && programVersionsMatch(*state.lastInstalledProgramManifestVersion, *pending))
            state.lastInstalledProgramManifestVersion.reset();
        message = QStringLiteral("Обновление до %1 не применилось (запущена %2).").arg(*pending, running)
            + QLatin1Char('\n') + reason + QLatin1Char('\n') + logLine + QLatin1Char('\n')
            + QStringLiteral("Повторите установку из экрана «Обновления».");
        AppLogger::instance().warning(*message, kTag);
        changed = true;
        pendingFailed = true;
    } else if (state.lastInstalledProgramManifestVersion
               && !state.lastInstalledProgramManifestVersion->trimmed().isEmpty()
               && !programVersionsMatch(*state.lastInstalledProgramManifestVersion, running)) {
        // Reached only without a pending version. The message alone does not make the outcome a
        // failure; ok turns false only if the result file reports one as well.
        message = QStringLiteral("Сброшен ложный baseline обновления (%1): запущена версия %2.")
                      .arg(state.lastInstalledProgramManifestVersion->trimmed(), running);
        state.lastInstalledProgramManifestVersion.reset();
        AppLogger::instance().warning(*message, kTag);
        changed = true;
    } else if (result && result->saysFailed) {
        // The state is untouched here, so nothing is saved; removing the result file below keeps
        // this report from coming back.
        const QString &detail = result->detail;
        message = QStringLiteral("Установка обновления программы не удалась")
            + (detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(":\n") + detail) + QLatin1Char('\n') + logLine;
        AppLogger::instance().warning(*message, kTag);
    }
    if (changed)
        state.save(paths);
    // Removed only after the save: if that throws, the result is still there for the next start.
    QFile::remove(paths.applyResultPath());

    ProgramApplyStartupResult out;
    const bool resultSaysFailed = result && result->saysFailed;
    // A failed result counts only together with a message. A confirmed update sets none, so it
    // stays ok whatever the file says, while a pending version that did not arrive is a failure
    // even without a result file.
    out.ok = !(pendingFailed || (message && resultSaysFailed));
    out.message = message;
    return out;
}
