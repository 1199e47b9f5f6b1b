#pragma once

#include "core/database/migrations/schema_migration.h"

// Report levels; a deleted level keeps its row and frees its title.
class SubReportsV12Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 12; }
    void apply(LocalDatabase &database) const override;
};
