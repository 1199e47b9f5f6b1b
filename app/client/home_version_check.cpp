/*
 * Compares the installed program and year pack with what the update server publishes, and turns
 * the outcome into corner state and text. Local versions are read first, then passed to the
 * finishing half, which fetches the manifests and builds a complete new state. Exceptions of the
 * source do not leave these two halves: they become a missing result or a fallback state, with the
 * text in warningOut where the caller gave one.
 */
#include "client/home_version_check.h"

#include "core/utils/app_error.h"

#include <QStringList>

namespace {

QString packLabelOf(const std::optional<QString> &installed)
{
    return installed && !installed->trimmed().isEmpty() ? *installed : QStringLiteral("1.0.0");
}

} // namespace

std::optional<HomeVersionLocalReads> readHomeVersionLocally(HomeVersionSource &source, int year, QString *warningOut)
{
    // One try covers all three reads, so a failure in any of them gives none rather than a
    // half-filled result.
    try {
        HomeVersionLocalReads reads;
        reads.version = source.programVersion();
        reads.build = source.programBuildNumber();
        reads.installedPack = source.installedPackVersion(year);
        return reads;
    } catch (const std::exception &e) {
        if (warningOut)
            *warningOut = exceptionText(e);
    }
    return std::nullopt;
}

// Touches only the three local labels, so the published versions, update flags and status line
// already in the state survive.
void showHomeVersionLocalReads(HomeVersionCornerState &state, const HomeVersionLocalReads &reads)
{
    state.programLabel = reads.version + QLatin1Char('+') + reads.build;
    state.programVersion = reads.version;
    state.packLabel = packLabelOf(reads.installedPack);
}

std::optional<HomeVersionCornerState> finishHomeVersionCheck(HomeVersionSource &source, int year,
                                                             const std::optional<HomeVersionLocalReads> &reads,
                                                             QString *warningOut)
{
    if (reads) {
        try {
            // Starts from a fresh state, so flags and notes of an earlier check do not carry over,
            // and a throw below discards whatever was filled in.
            HomeVersionCornerState state;
            showHomeVersionLocalReads(state, *reads);
            const PublishedManifests manifests = source.fetchManifests(year);
            const PublishedVersion &program = manifests.program;
            const std::optional<PublishedVersion> &pack = manifests.year;
            state.publishedProgramVersion = program.version;
            state.programReleaseNotes = program.releaseNotes;
            state.programUpdateAvailable = source.isPublishedVersionNewer(program.version, reads->version);
            if (pack) {
                state.publishedPackVersion = pack->version;
                state.packReleaseNotes = pack->releaseNotes;
                // An unknown pack is compared as a blank version, not as the "1.0.0" its label
                // shows. Under dottedVersionNewer, any published version that is not blank then
                // counts as newer.
                state.packUpdateAvailable =
                    source.isPublishedVersionNewer(pack->version, reads->installedPack.value_or(QString()));
            }
            return state;
        } catch (const std::exception &e) {
            if (warningOut)
                *warningOut = exceptionText(e);
        }
    }
    // Reached both when the local reads are absent and when the manifests failed. The build number
    // is not read again, so the program label here is the bare version.
    HomeVersionCornerState failed;
    failed.statusLine = QStringLiteral("нет обновлений");
    try {
        const QString version = source.programVersion();
        failed.programLabel = version;
        failed.programVersion = version;
        failed.packLabel = packLabelOf(source.installedPackVersion(year));
    } catch (const std::exception &) {
        // The second failure is not written to warningOut, which keeps the text of the first one.
        return std::nullopt;
    }
    return failed;
}

HomeVersionCornerState runHomeVersionCheck(HomeVersionSource &source, int year, QString *warningOut)
{
    const std::optional<HomeVersionLocalReads> reads = readHomeVersionLocally(source, year, warningOut);
    HomeVersionCornerState state;
    if (reads)
        showHomeVersionLocalReads(state, *reads);
    // A finished state replaces the local one as a whole. Without it, the labels set above stay,
    // or the defaults if the first reading failed too, and only the status line is added.
    if (std::optional<HomeVersionCornerState> finished = finishHomeVersionCheck(source, year, reads, warningOut))
        return *finished;
    state.statusLine = QStringLiteral("нет обновлений");
    return state;
}

QString homeVersionUpdateText(const HomeVersionCornerState &state, int year)
{
    QStringList parts;
    if (state.programUpdateAvailable) {
        // Passing all values in one arg() call substitutes them together, so a "%1" inside a
        // version text would not be replaced in turn.
        parts << QStringLiteral("Доступно обновление программы: %1 (текущая версия: %2).")
                     .arg(state.publishedProgramVersion, state.programVersion);
        if (state.programReleaseNotes && !state.programReleaseNotes->trimmed().isEmpty())
            parts << state.programReleaseNotes->trimmed();
    }
    if (state.packUpdateAvailable) {
        // The year is turned into text first because the arg() overload that takes several values
        // accepts strings only.
        parts << QStringLiteral("Доступно обновление методологии за %1 год: %2 (локальный пакет: %3).")
                     .arg(QString::number(year), state.publishedPackVersion, state.packLabel);
        if (state.packReleaseNotes && !state.packReleaseNotes->trimmed().isEmpty())
            parts << state.packReleaseNotes->trimmed();
    }
    // Only reached with an empty list when neither flag is set, so release notes alone do not
    // suppress this line.
    if (parts.isEmpty())
        parts << QStringLiteral("Обновления не обнаружены (программа %1, база %2).")
                     .arg(state.programVersion, state.packLabel);
    return parts.join(QStringLiteral("\n\n"));
}
