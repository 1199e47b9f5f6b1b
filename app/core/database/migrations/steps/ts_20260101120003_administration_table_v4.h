#pragma once

#include "core/database/migrations/schema_migration.h"

// The tree of territories and medical organisations.
class AdministrationTableV4Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 4; }
    void apply(LocalDatabase &database) const override;
};
