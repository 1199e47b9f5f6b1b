#pragma once

#include "core/database/migrations/schema_migration.h"

// Form names upper-cased (SQL UPPER folds ASCII only) and made unique; table names unique within a form. Duplicates make the index, and so the upgrade, fail.
class FormNameUniqueV8Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 8; }
    void apply(LocalDatabase &database) const override;
};
