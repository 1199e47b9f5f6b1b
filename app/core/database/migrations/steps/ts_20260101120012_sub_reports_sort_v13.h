#pragma once

#include "core/database/migrations/schema_migration.h"

// Report levels get an order; existing ones keep their id order.
class SubReportsSortV13Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 13; }
    void apply(LocalDatabase &database) const override;
};
