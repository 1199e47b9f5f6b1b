#pragma once

#include "core/database/migrations/schema_migration.h"

// Summary reports offered to the calculated forms.
class SummaryReportsCalculatedFlagV16Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 16; }
    void apply(LocalDatabase &database) const override;
};
