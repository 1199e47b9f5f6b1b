#pragma once

#include "client/home_version_source.h"

#include <QString>

#include <memory>

class OrvantaHttpClient;
class SerialExecutor;
class YearPairHolder;

// The version corner's source with the update server behind it: the
// program's two manifests over HTTPS (with the update key of the settings)
// and the methodology pack installed in the open year's main database (with
// the one-time move out of update_state.json). Without an open pair (the
// remote client) no pack version is known here. Called off the UI thread
// and off the pair's executor; the pack version is read on the executor,
// behind the store calls already queued.
class UpdateServerHomeVersionSource : public HomeVersionSource {
public:
    UpdateServerHomeVersionSource(QString applicationRoot, QString updateKey, std::shared_ptr<YearPairHolder> pair,
                                  std::shared_ptr<SerialExecutor> executor);
    ~UpdateServerHomeVersionSource() override;

    QString programVersion() override;
    QString programBuildNumber() override;
    std::optional<QString> installedPackVersion(int year) override;
    PublishedVersion fetchProgramManifest() override;
    std::optional<PublishedVersion> fetchYearManifest(int year) override;
    bool isPublishedVersionNewer(const QString &published, const QString &current) override;

private:
    static std::optional<QString> readPackVersion(const QString &applicationRoot, const YearPairHolder &pair, int year);

    QString _applicationRoot;
    QString _updateKey;
    std::shared_ptr<YearPairHolder> _pair;
    std::shared_ptr<SerialExecutor> _executor;
    std::unique_ptr<OrvantaHttpClient> _client;
};
