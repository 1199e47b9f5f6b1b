#pragma once

#include "core/database/migrations/schema_migration.h"

// Indicator methodologies with their titles and formula cells.
class IndicatorsV19Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 19; }
    void apply(LocalDatabase &database) const override;
};
