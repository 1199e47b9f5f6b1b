#pragma once

#include "core/database/migrations/schema_migration.h"

// The tree of institution types.
class MedicalTypesV2Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 2; }
    void apply(LocalDatabase &database) const override;
};
