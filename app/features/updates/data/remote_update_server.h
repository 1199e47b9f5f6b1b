#pragma once

#include "features/updates/data/update_manifests.h"
#include "shared/api/orvanta_http_client.h"
#include "shared/data/json_holder.h"

#include <QString>

#include <atomic>

// The update server over HTTPS, certificates always checked: its two
// manifests and verified package downloads. Every request carries the
// update key header when a key is set.
class RemoteUpdateServer {
public:
    // caBundleFile: an extra authority to trust (tests); empty: the system's.
    RemoteUpdateServer(OrvantaHttpClient &client, UpdateConstants constants = UpdateConstants(),
                       QString caBundleFile = {});

    // Throw UpdateManifestHttpException for another status than 200 (404 of
    // a year: nothing published), AppError for an answer that is not a
    // manifest, HttpClientError for transport failures.
    BinManifest fetchBinManifest(const QString &updateKey) const;
    YearManifest fetchYearManifest(int year, const QString &updateKey) const;

    // Streams the package to a temporary file beside the target, hashing it
    // on the way, and gives it the target's name only when it is whole and
    // its SHA-256 is the expected one; anything else leaves no file. A
    // package location on plain http is refused before any request: the
    // update key would travel in clear.
    void downloadVerified(const QString &location, const QString &targetPath, const QString &expectedSha256,
                          const QString &updateKey, const std::atomic_bool *cancel = nullptr) const;

private:
    JsonHolder fetchManifest(const QString &uri, const QString &name, const QString &updateKey) const;

    OrvantaHttpClient &_client;
    UpdateConstants _constants;
    QString _caBundleFile;
};
