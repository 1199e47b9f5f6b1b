#pragma once

#include <QString>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

// The content SQL scripts of the year pack that the update server publishes
// for a year. The server runs a supervisor's scripts only when they are
// scripts of that pack: the package is fetched by the server itself over
// HTTPS and read only after its SHA-256 agrees with the manifest, so what a
// caller sends cannot pass for a published pack. Packages already read are
// remembered by their hash; a new version on the update server is read once.
class PublishedContentScripts {
public:
    using Script = std::pair<QString, QString>; // name, SQL text

    struct Source {
        QString updateRoot; // empty: the program's own update server
        QString caFile;     // an extra authority to trust; empty: the system's
        QString updateKey;
    };

    // Packages are unpacked below <applicationRoot>/updates/staging and
    // removed once read.
    explicit PublishedContentScripts(QString applicationRoot);

    // The scripts by name; throws AppError (an HttpClientError for the
    // transport) or UpdateManifestHttpException when there is no pack to
    // check against.
    std::vector<Script> forYear(int year, const Source &source);

private:
    QString _applicationRoot;
    std::mutex _mutex;
    std::map<QString, std::vector<Script>> _bySha256;
};
