#pragma once

#include "features/updates/data/persisted_update_state.h"

#include <optional>

class LocalDatabase;

// Which methodology pack a report year holds: the keys "year_pack.*" of the
// year main database's _schema_meta, so that the versions travel with the
// year (copies, backups, the server).
class YearPackMetaStore {
public:
    virtual ~YearPackMetaStore() = default;
    // None when no pack version is stored (whatever the other keys hold).
    virtual std::optional<YearPersistedVersions> read() = 0;
    // Upserts in one transaction; a blank pack version writes nothing;
    // blank controls or indicators versions and an empty form map keep
    // what is stored.
    virtual void write(const YearPersistedVersions &versions) = 0;
    // read(), or, when the database holds nothing, the versions earlier
    // program versions kept in update_state.json for this storage root and
    // year, moved into the database first (a failed move is logged and the
    // state's versions are returned all the same).
    virtual std::optional<YearPersistedVersions> readMigratingFromUpdateState(const UpdatePaths &paths,
                                                                              PersistedUpdateState &state,
                                                                              const QString &storageRoot, int year) = 0;
};
