/*
 * Keeps a record on disk while a year pack is being installed and uses it at the next start to
 * settle an installation that was cut short. reconcileYearPackInstallOnStartup loads the marker,
 * restores the year folder if a backup is named, then removes the marker and leaves a notice file.
 * takeYearPackInstallNotice later reads that file and deletes it. Marker and notice both lie in
 * the state folder, so they outlive the process.
 */
#include "features/updates/data/year_pack_install_marker.h"
#include "features/updates/data/updates_wire.h"

#include "core/utils/app_error.h"
#include "features/updates/data/zip_extract_service.h"
#include "shared/services/config/atomic_file_writer.h"
#include "shared/services/logging/app_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kTag = QStringLiteral("YearPack");

QString noticePath(const UpdatePaths &paths)
{
    return QDir(paths.stateDir()).filePath(QStringLiteral("year_pack_install_notice.txt"));
}

// Catches its own failures and only logs them: a notice that cannot be stored must not make the
// startup settlement fail.
void keepNotice(const UpdatePaths &paths, const QString &text)
{
    try {
        QDir().mkpath(paths.stateDir());
        writeFileAtomically(noticePath(paths), text.toUtf8());
    } catch (const std::exception &e) {
        AppLogger::instance().warning(QStringLiteral("Не удалось сохранить сообщение для экрана обновлений: ")
                                          + exceptionText(e),
                                      kTag);
    }
}

QString startedText(const YearPackInstallMarker &marker)
{
    // Gives local time. A marker that could not be read keeps startedAtMs at 0, which shows as the
    // start of 1970.
    return QDateTime::fromMSecsSinceEpoch(marker.startedAtMs).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

QString YearPackInstallMarker::path(const UpdatePaths &paths)
{
    return QDir(paths.stateDir()).filePath(QStringLiteral("year_pack_install.json"));
}

void YearPackInstallMarker::save(const UpdatePaths &paths) const
{
    // mkpath also succeeds when the folder already exists, so a repeated save passes.
    if (!QDir().mkpath(paths.stateDir()))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(paths.stateDir()));
    writeFileAtomically(path(paths), updates_wire::installMarkerText(*this));
}

std::optional<YearPackInstallMarker> YearPackInstallMarker::load(const UpdatePaths &paths)
{
    QFile file(path(paths));
    if (!file.exists())
        return std::nullopt;
    YearPackInstallMarker marker;
    // The file exists, so an installation was under way even if its details cannot be had.
    // Returning nullopt would make reconcile treat the year as whole.
    if (!file.open(QIODevice::ReadOnly))
        return marker;
    try {
        // A parse error is swallowed for the same reason: the marker still counts as present.
        updates_wire::readInstallMarker(QString::fromUtf8(file.readAll()), marker);
    } catch (const std::exception &) {
    }
    return marker;
}

void YearPackInstallMarker::remove(const UpdatePaths &paths)
{
    const QString file = path(paths);
    // A marker already gone counts as success; only a file that stays on disk throws.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw AppError::io(QStringLiteral("Не удалось удалить %1").arg(file));
}

void restoreYearDirectoryFromBackup(const QString &yearDirectory, const QString &zipPath)
{
    // Checked before anything is deleted, so a missing backup leaves the year folder untouched. An
    // empty path would make QDir mean the current working directory, and the loop below would
    // empty that. The zip must lie outside the year folder, or it would be deleted before it is
    // unpacked.
    if (yearDirectory.isEmpty() || !QFileInfo(zipPath).isFile())
        throw AppError::state(QStringLiteral("Бэкап каталога года не найден: ") + zipPath);
    if (!QDir().mkpath(yearDirectory))
        throw AppError::io(QStringLiteral("Не удалось создать каталог ") + yearDirectory);
    QDir year(yearDirectory);
    // Hidden and System bring in entries a plain listing omits, such as broken links on Unix; they
    // would otherwise remain among the restored files.
    const QFileInfoList entries = year.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // isDir() follows links, so a link to a folder needs the second test: it is removed as a
        // link, while recursing would delete the contents of the folder it points to.
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(entry.absoluteFilePath()).removeRecursively()
                                                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            throw AppError::io(QStringLiteral("Не удалось удалить ") + entry.absoluteFilePath());
    }
    ZipExtractService().extractZipToDirectory(yearDirectory, zipPath);
}

YearPackInstallStartupResult reconcileYearPackInstallOnStartup(const QString &applicationRoot)
{
    const UpdatePaths paths(applicationRoot);
    const std::optional<YearPackInstallMarker> marker = YearPackInstallMarker::load(paths);
    if (!marker)
        return {};
    YearPackInstallStartupResult result;
    // The two-argument arg() fills %2 and %3 in one pass, so a percent sequence inside the version
    // text is not taken for a placeholder.
    const QString what = QStringLiteral("Установка справочников %1 года (пакет %2, начата %3) была прервана")
                             .arg(marker->year)
                             .arg(marker->packVersion.isEmpty() ? QStringLiteral("—") : marker->packVersion,
                                  startedText(*marker));
    // With nothing to restore from, the year folder is left alone and restored stays false. The
    // marker is still removed below, so the user is told once and not at every start.
    if (!marker->backupZip || marker->yearDirectory.isEmpty()) {
        result.message = what + QStringLiteral(": бэкапа каталога года нет. Проверьте формы и контроли года и установите "
                                               "пакет заново.");
    } else {
        try {
            restoreYearDirectoryFromBackup(marker->yearDirectory, *marker->backupZip);
            result.restored = true;
            // arg() applies to the literal alone, not to the text in front of it, so what is never
            // searched for placeholders.
            result.message = what + QStringLiteral(": каталог года восстановлен из бэкапа %1. Установите пакет заново.")
                                        .arg(*marker->backupZip);
        } catch (const std::exception &e) {
            // The marker stays: the next start tries again, and the year is
            // not taken for whole meanwhile.
            const QString text = what + QStringLiteral(": восстановить каталог года из бэкапа %1 не удалось: %2. "
                                                       "Повторная попытка — при следующем запуске.")
                                            .arg(*marker->backupZip, exceptionText(e));
            AppLogger::instance().error(text, kTag, exceptionText(e));
            keepNotice(paths, text);
            result.message = text;
            // Returns ahead of remove(), which is what keeps the marker for the next attempt.
            return result;
        }
    }
    // Removal comes before the log and the notice: if it throws, neither reports a settled
    // installation, and the next start finds the marker again.
    YearPackInstallMarker::remove(paths);
    AppLogger::instance().warning(*result.message, kTag);
    keepNotice(paths, *result.message);
    return result;
}

std::optional<QString> takeYearPackInstallNotice(const UpdatePaths &paths)
{
    QFile file(noticePath(paths));
    // A missing notice file fails to open and is the ordinary case of nothing to tell.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll()).trimmed();
    // Closed before removal because Windows does not delete a file that is held open this way.
    file.close();
    QFile::remove(file.fileName());
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}
