#pragma once

#include "core/database/migrations/schema_migration.h"

// Once seeded the organisation tree; the tree now comes from the register import, so the version only advances.
class AdministrationSeedV5Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 5; }
    void apply(LocalDatabase &database) const override;
};
