#pragma once

#include "core/database/migrations/schema_migration.h"

// Report forms and their tables (with the early count columns).
class ReportFormsTablesV6Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 6; }
    void apply(LocalDatabase &database) const override;
};
