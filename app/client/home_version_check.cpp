#include "client/home_version_check.h"

#include "core/utils/app_error.h"

#include <QStringList>

namespace {

QString packLabelOf(const std::optional<QString> &installed)
{
    return installed && !installed->trimmed().isEmpty() ? *installed : QStringLiteral("1.0.0");
}

} // namespace

HomeVersionCornerState runHomeVersionCheck(HomeVersionSource &source, int year, QString *warningOut)
{
    HomeVersionCornerState state;
    try {
        const QString version = source.programVersion();
        const QString build = source.programBuildNumber();
        const std::optional<QString> installed = source.installedPackVersion(year);
        state.programLabel = version + QLatin1Char('+') + build;
        state.programVersion = version;
        state.packLabel = packLabelOf(installed);
        const PublishedVersion program = source.fetchProgramManifest();
        const std::optional<PublishedVersion> pack = source.fetchYearManifest(year);
        state.publishedProgramVersion = program.version;
        state.programReleaseNotes = program.releaseNotes;
        state.programUpdateAvailable = source.isPublishedVersionNewer(program.version, version);
        if (pack) {
            state.publishedPackVersion = pack->version;
            state.packReleaseNotes = pack->releaseNotes;
            state.packUpdateAvailable = source.isPublishedVersionNewer(pack->version, installed.value_or(QString()));
        }
        return state;
    } catch (const std::exception &e) {
        if (warningOut)
            *warningOut = exceptionText(e);
    }
    HomeVersionCornerState failed;
    failed.statusLine = QStringLiteral("нет обновлений");
    try {
        const QString version = source.programVersion();
        failed.programLabel = version;
        failed.programVersion = version;
        failed.packLabel = packLabelOf(source.installedPackVersion(year));
    } catch (const std::exception &) {
        // Only the status line then; the labels keep their waiting marks.
    }
    return failed;
}

QString homeVersionUpdateText(const HomeVersionCornerState &state, int year)
{
    QStringList parts;
    if (state.programUpdateAvailable) {
        parts << QStringLiteral("Доступно обновление программы: %1 (текущая версия: %2).")
                     .arg(state.publishedProgramVersion, state.programVersion);
        if (state.programReleaseNotes && !state.programReleaseNotes->trimmed().isEmpty())
            parts << state.programReleaseNotes->trimmed();
    }
    if (state.packUpdateAvailable) {
        parts << QStringLiteral("Доступно обновление методологии за %1 год: %2 (локальный пакет: %3).")
                     .arg(QString::number(year), state.publishedPackVersion, state.packLabel);
        if (state.packReleaseNotes && !state.packReleaseNotes->trimmed().isEmpty())
            parts << state.packReleaseNotes->trimmed();
    }
    if (parts.isEmpty())
        parts << QStringLiteral("Обновления не обнаружены (программа %1, база %2).")
                     .arg(state.programVersion, state.packLabel);
    return parts.join(QStringLiteral("\n\n"));
}
