/*
 * Answers the version questions from three places: the program's built-in version, an injected
 * reader for the installed pack, and an update server for the published manifests. The two
 * factories differ only in the reader they build: one reads the open year's main database through
 * an executor, the other asks a store built for each call. Failures of the reader are logged and
 * become "no version", while failures of the manifest fetch reach the caller, except a 404 for the
 * year.
 */
#include "client/update_server_home_version_source.h"

#include "shared/app/year_pair_holder.h"
#include "core/async/serial_executor.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/remote_update_server.h"
#include "features/updates/domain/update_versions.h"
#include "shared/api/orvanta_http_client.h"
#include "core/utils/app_error.h"
#include "features/updates/data/year_pack_meta_store.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kTag = QStringLiteral("HomeVersion");

// Missing versions, a missing pack version and one made only of spaces all read as none; any other
// text is returned as stored, untrimmed.
std::optional<QString> nonBlank(const std::optional<YearPersistedVersions> &versions)
{
    if (!versions || !versions->packVersion || versions->packVersion->trimmed().isEmpty())
        return std::nullopt;
    return versions->packVersion;
}

// Called as a task of the executor, so the pair is looked up when the task's turn comes, not when
// it was queued. If no pair is open by then, or one of another year, the answer is none.
std::optional<QString> readLocalPackVersion(const QString &applicationRoot, const YearPairHolder &pair, int year)
{
    const auto databases = pair.tryCurrent();
    if (!databases)
        return std::nullopt;
    // <storage root>/<year>/main.db: the open pair names both.
    const QFileInfo mainFile(databases->main->path());
    const QDir yearDir = mainFile.absoluteDir();
    // The folder name tells the year: with /data/2024/main.db open, a request for 2023 gives none
    // instead of the pack of 2024.
    if (yearDir.dirName() != QString::number(year))
        return std::nullopt;
    // QFileInfo takes the year folder itself as the entry here, so its absolutePath() is the
    // parent: /data for /data/2024.
    const QString storageRoot = QFileInfo(yearDir.absolutePath()).absolutePath();
    const UpdatePaths paths(applicationRoot);
    PersistedUpdateState state = PersistedUpdateState::load(paths);
    LocalYearPackMetaStore store(*databases->main);
    return nonBlank(store.readMigratingFromUpdateState(paths, state, storageRoot, year));
}

} // namespace

UpdateServerHomeVersionSource::UpdateServerHomeVersionSource(QString updateKey, InstalledPackReader installedPack,
                                                             HomeVersionManifestLink link)
    : _updateKey(std::move(updateKey)), _installedPack(std::move(installedPack)), _link(std::move(link))
{
}

UpdateServerHomeVersionSource::~UpdateServerHomeVersionSource() = default;

std::shared_ptr<UpdateServerHomeVersionSource>
UpdateServerHomeVersionSource::overLocalYear(QString applicationRoot, QString updateKey,
                                             std::shared_ptr<YearPairHolder> pair,
                                             std::shared_ptr<SerialExecutor> executor, HomeVersionManifestLink link)
{
    InstalledPackReader reader;
    reader.warningPrefix = QStringLiteral("HomeVersion read main.db pack: ");
    reader.read = [root = std::move(applicationRoot), pair = std::move(pair),
                   executor = std::move(executor)](int year) -> std::optional<QString> {
        if (!pair || !executor)
            return std::nullopt;
        // result() blocks the calling thread until the task has run and rethrows what it threw,
        // for installedPackVersion to handle. Calling this reader from the executor's own worker
        // would wait for ever, as the task could not start before the caller returned.
        return executor->submit([root, pair, year] { return readLocalPackVersion(root, *pair, year); }).result();
    };
    return std::make_shared<UpdateServerHomeVersionSource>(std::move(updateKey), std::move(reader), std::move(link));
}

std::shared_ptr<UpdateServerHomeVersionSource>
UpdateServerHomeVersionSource::overServer(QString updateKey, std::shared_ptr<RepositoryBuilder<YearPackMetaStore>> store,
                                          HomeVersionManifestLink link)
{
    InstalledPackReader reader;
    reader.warningPrefix = QStringLiteral("HomeVersion year-pack-meta: ");
    reader.read = [store = std::move(store)](int) -> std::optional<QString> {
        // The server answers for the caller's working year, which is the
        // year the corner shows.
        return nonBlank(store->build()->read());
    };
    return std::make_shared<UpdateServerHomeVersionSource>(std::move(updateKey), std::move(reader), std::move(link));
}

QString UpdateServerHomeVersionSource::programVersion()
{
    return BuiltInHomeVersionSource().programVersion();
}

QString UpdateServerHomeVersionSource::programBuildNumber()
{
    return BuiltInHomeVersionSource().programBuildNumber();
}

std::optional<QString> UpdateServerHomeVersionSource::installedPackVersion(int year)
{
    // An unreadable pack version fails no check: the corner shows the
    // default label and any published pack counts as newer.
    try {
        // A reader without a function gives none quietly; calling the empty function would throw
        // and log a warning.
        return _installedPack.read ? _installedPack.read(year) : std::nullopt;
    } catch (const std::exception &e) {
        AppLogger::instance().warning(_installedPack.warningPrefix + exceptionText(e), kTag);
        return std::nullopt;
    }
}

PublishedManifests UpdateServerHomeVersionSource::fetchManifests(int year)
{
    // A client of this check's own: its connections close when the
    // manifests are read, and checks that overlap share none.
    const std::shared_ptr<OrvantaHttpClient> client =
        _link.openClient ? _link.openClient() : std::make_shared<OrvantaHttpClient>();
    const RemoteUpdateServer server(*client, _link.constants, _link.caBundleFile);
    // Fetched outside the try below, so a failure here, even a 404, ends the whole check: without
    // the program's manifest there is no result.
    const BinManifest program = server.fetchBinManifest(_updateKey);
    PublishedManifests manifests{{program.version, program.releaseNotes}, std::nullopt};
    // Only the year's manifest may be absent. A 404 leaves the year empty and keeps the program's
    // version already read; other statuses are rethrown, so that a failing server is not taken for
    // a year without a pack.
    try {
        const YearManifest pack = server.fetchYearManifest(year, _updateKey);
        manifests.year = PublishedVersion{pack.version, pack.releaseNotes};
    } catch (const UpdateManifestHttpException &e) {
        if (e.statusCode() != 404) // 404: nothing published for the year
            throw;
    }
    return manifests;
}

bool UpdateServerHomeVersionSource::isPublishedVersionNewer(const QString &published, const QString &current)
{
    // The leading :: selects the free function; without it the name would resolve to this method,
    // which would call itself without end.
    return ::isPublishedVersionNewer(published, current);
}
