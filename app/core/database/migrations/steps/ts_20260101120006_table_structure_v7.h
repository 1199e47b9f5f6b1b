#pragma once

#include "core/database/migrations/schema_migration.h"

// Drops the count columns of form_tables by copy, drop and rename, keeping every id (the user-data files store them); adds the row, column and title tables.
class TableStructureV7Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 7; }
    void apply(LocalDatabase &database) const override;
};
