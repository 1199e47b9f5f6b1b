#pragma once

#include "core/database/migrations/schema_migration.h"

// Calculation order of tables and the formulas of calculated forms.
class CalculatedConditionsV17Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 17; }
    void apply(LocalDatabase &database) const override;
};
