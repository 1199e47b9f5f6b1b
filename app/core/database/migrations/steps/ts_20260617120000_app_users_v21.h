#pragma once

#include "core/database/migrations/schema_migration.h"

// Users and their organisation-tree nodes; logins compare without regard to (ASCII) case.
class AppUsersV21Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 21; }
    void apply(LocalDatabase &database) const override;
};
