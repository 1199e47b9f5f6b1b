/*
 * Declares the step that takes the schema to version 14 by creating summary_reports.
 */
#pragma once

#include "core/database/migrations/schema_migration.h"

// Summary reports.
class SummaryReportsV14Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 14; }
    void apply(LocalDatabase &database) const override;
};
