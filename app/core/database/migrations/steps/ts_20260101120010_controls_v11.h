/*
 * Declares the step that creates the controls table, taking the schema to version 11.
 */
#pragma once

#include "core/database/migrations/schema_migration.h"

// Control rules.
class ControlsV11Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 11; }
    void apply(LocalDatabase &database) const override;
};
