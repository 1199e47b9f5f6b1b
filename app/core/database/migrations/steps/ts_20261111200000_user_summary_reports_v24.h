#pragma once

#include "core/database/migrations/schema_migration.h"

// Summary reports assigned to a user.
class UserSummaryReportsV24Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 24; }
    void apply(LocalDatabase &database) const override;
};
