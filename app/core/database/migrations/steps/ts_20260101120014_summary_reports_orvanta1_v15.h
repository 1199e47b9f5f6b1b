#pragma once

#include "core/database/migrations/schema_migration.h"

// The summary report's identifier in the legacy program.
class SummaryReportsOrvanta1V15Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 15; }
    void apply(LocalDatabase &database) const override;
};
