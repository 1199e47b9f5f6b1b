#pragma once

#include "core/database/migrations/schema_migration.h"

// The conditions table under its final name; the index follows it.
class RenameCalculationConditionsV18Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 18; }
    void apply(LocalDatabase &database) const override;
};
