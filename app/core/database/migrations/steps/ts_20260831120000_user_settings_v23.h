/*
 * Declares the step that takes the schema to version 23 by creating user_settings.
 */
#pragma once

#include "core/database/migrations/schema_migration.h"

// Per-user interface settings.
class UserSettingsV23Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 23; }
    void apply(LocalDatabase &database) const override;
};
