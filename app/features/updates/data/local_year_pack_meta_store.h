/*
 * Declares the store that keeps one year pack's versions in a LocalDatabase, as an implementation
 * of YearPackMetaStore; its keys carry no year.
 */
#pragma once

#include "features/updates/data/year_pack_meta_store.h"

class LocalYearPackMetaStore : public YearPackMetaStore {
public:
    explicit LocalYearPackMetaStore(LocalDatabase &mainDatabase) : _db(mainDatabase) {}

    std::optional<YearPersistedVersions> read() override;
    void write(const YearPersistedVersions &versions) override;
    std::optional<YearPersistedVersions> readMigratingFromUpdateState(const UpdatePaths &paths,
                                                                      PersistedUpdateState &state,
                                                                      const QString &storageRoot, int year) override;

private:
    /* Borrowed, not owned: the database must outlive this store. */
    LocalDatabase &_db;
};
