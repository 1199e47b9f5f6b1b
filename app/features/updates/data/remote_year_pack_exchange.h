#pragma once

#include "features/updates/data/year_pack_meta_store.h"

#include <QString>

class OrvantaApiClient;

// A server client's side of a year pack: the installed versions of the
// caller's year on the server, and the pack's content SQL and year files
// sent to it. Synchronous: call it off the UI thread.
class RemoteYearPackMetaStore : public YearPackMetaStore {
public:
    explicit RemoteYearPackMetaStore(OrvantaApiClient &client) : _client(client) {}

    std::optional<YearPersistedVersions> read() override;
    void write(const YearPersistedVersions &versions) override;
    // The server keeps the versions in the year's main database itself.
    std::optional<YearPersistedVersions> readMigratingFromUpdateState(const UpdatePaths &paths,
                                                                      PersistedUpdateState &state,
                                                                      const QString &storageRoot, int year) override;

private:
    OrvantaApiClient &_client;
};

class RemoteYearPackUploads {
public:
    static constexpr int kFilesPerRequest = 20;

    explicit RemoteYearPackUploads(OrvantaApiClient &client) : _client(client) {}

    // The direct .sql files of the folder, by name, in one request; none
    // when there are none.
    void uploadContentMigrations(const QString &migrationsDirectory);
    // Print templates (forms/<F>/forms|Forms/**, sent as forms/<relative>)
    // and everything below indicators/ (sent as indicators/<relative>), in
    // batches of 20, each awaited before the next.
    void uploadYearFiles(const QString &packDirectory);

private:
    OrvantaApiClient &_client;
};
