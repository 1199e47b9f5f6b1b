#include "client/update_server_home_version_source.h"

#include "shared/app/year_pair_holder.h"
#include "core/async/serial_executor.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/remote_update_server.h"
#include "features/updates/domain/update_versions.h"
#include "shared/api/orvanta_http_client.h"

#include <QDir>
#include <QFileInfo>

UpdateServerHomeVersionSource::UpdateServerHomeVersionSource(QString applicationRoot, QString updateKey,
                                                             std::shared_ptr<YearPairHolder> pair,
                                                             std::shared_ptr<SerialExecutor> executor)
    : _applicationRoot(std::move(applicationRoot)), _updateKey(std::move(updateKey)), _pair(std::move(pair)),
      _executor(std::move(executor)), _client(std::make_unique<OrvantaHttpClient>())
{
}

UpdateServerHomeVersionSource::~UpdateServerHomeVersionSource() = default;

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
    if (!_pair || !_executor)
        return std::nullopt;
    const QString root = _applicationRoot;
    const auto pair = _pair;
    QFuture<std::optional<QString>> read = _executor->submit([root, pair, year] { return readPackVersion(root, *pair, year); });
    return read.result();
}

std::optional<QString> UpdateServerHomeVersionSource::readPackVersion(const QString &applicationRoot,
                                                                     const YearPairHolder &pair, int year)
{
    const auto databases = pair.tryCurrent();
    if (!databases)
        return std::nullopt;
    // <storage root>/<year>/main.db: the open pair names both.
    const QFileInfo mainFile(databases->main->path());
    const QDir yearDir = mainFile.absoluteDir();
    if (yearDir.dirName() != QString::number(year))
        return std::nullopt;
    const QString storageRoot = QFileInfo(yearDir.absolutePath()).absolutePath();
    const UpdatePaths paths(applicationRoot);
    PersistedUpdateState state = PersistedUpdateState::load(paths);
    LocalYearPackMetaStore store(*databases->main);
    const auto versions = store.readMigratingFromUpdateState(paths, state, storageRoot, year);
    if (!versions || !versions->packVersion)
        return std::nullopt;
    return versions->packVersion;
}

PublishedVersion UpdateServerHomeVersionSource::fetchProgramManifest()
{
    const BinManifest manifest = RemoteUpdateServer(*_client).fetchBinManifest(_updateKey);
    return {manifest.version, manifest.releaseNotes};
}

std::optional<PublishedVersion> UpdateServerHomeVersionSource::fetchYearManifest(int year)
{
    try {
        const YearManifest manifest = RemoteUpdateServer(*_client).fetchYearManifest(year, _updateKey);
        return PublishedVersion{manifest.version, manifest.releaseNotes};
    } catch (const UpdateManifestHttpException &e) {
        if (e.statusCode() == 404)
            return std::nullopt; // nothing published for the year
        throw;
    }
}

bool UpdateServerHomeVersionSource::isPublishedVersionNewer(const QString &published, const QString &current)
{
    return ::isPublishedVersionNewer(published, current);
}
