#pragma once

#include "core/database/migrations/schema_migration.h"

// Institution types delivered with the program.
class MedicalTypesV3SeedMigration : public SchemaMigration {
public:
    int targetVersion() const override { return 3; }
    void apply(LocalDatabase &database) const override;
};
