#pragma once

#include "core/database/migrations/schema_migration.h"

// The key/value table of the year database.
class BaselineV1Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 1; }
    void apply(LocalDatabase &database) const override;
};
