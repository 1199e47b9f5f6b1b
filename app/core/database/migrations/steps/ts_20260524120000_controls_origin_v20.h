#pragma once

#include "core/database/migrations/schema_migration.h"

// Where a control came from and who stored it.
class ControlsOriginV20Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 20; }
    void apply(LocalDatabase &database) const override;
};
