#pragma once

#include "client/home_version_source.h"
#include "features/updates/data/update_manifests.h"
#include "shared/app/repository_builder.h"

#include <QString>

#include <functional>
#include <memory>

class OrvantaHttpClient;
class SerialExecutor;
class YearPackMetaStore;
class YearPairHolder;

// Where the version corner asks for the manifests: the program's update
// server unless a test points it at its own (with the authority that
// signed it). Each check opens an HTTP client of its own (a new one unless
// a test says how) and lets it go once the manifests are read.
struct HomeVersionManifestLink {
    UpdateConstants constants = UpdateConstants();
    QString caBundleFile;
    std::function<std::shared_ptr<OrvantaHttpClient>()> openClient;
};

// The version corner's source with the update server behind it: the
// program's two manifests over HTTPS (with the update key of the settings)
// and the methodology pack installed for the year, read where the year
// lives: in the open year's main database on this machine (with the
// one-time move out of update_state.json), or from the server a remote
// client works with. Called off the UI thread.
class UpdateServerHomeVersionSource : public HomeVersionSource {
public:
    // Reads the pack version installed for a year (none when none is
    // stored); a throw is logged with the warning prefix and reads as none.
    struct InstalledPackReader {
        std::function<std::optional<QString>(int year)> read;
        QString warningPrefix;
    };

    UpdateServerHomeVersionSource(QString updateKey, InstalledPackReader installedPack,
                                  HomeVersionManifestLink link = {});
    ~UpdateServerHomeVersionSource() override;

    // The year pair open on this machine: the pack version is read on the
    // pair's executor, behind the store calls already queued.
    static std::shared_ptr<UpdateServerHomeVersionSource> overLocalYear(QString applicationRoot, QString updateKey,
                                                                        std::shared_ptr<YearPairHolder> pair,
                                                                        std::shared_ptr<SerialExecutor> executor,
                                                                        HomeVersionManifestLink link = {});
    // A client of the built-in server: the versions of the caller's year
    // there, through the store the repository factory provided.
    static std::shared_ptr<UpdateServerHomeVersionSource>
    overServer(QString updateKey, std::shared_ptr<RepositoryBuilder<YearPackMetaStore>> store,
               HomeVersionManifestLink link = {});

    QString programVersion() override;
    QString programBuildNumber() override;
    std::optional<QString> installedPackVersion(int year) override;
    PublishedManifests fetchManifests(int year) override;
    bool isPublishedVersionNewer(const QString &published, const QString &current) override;

private:
    QString _updateKey;
    InstalledPackReader _installedPack;
    HomeVersionManifestLink _link;
};
