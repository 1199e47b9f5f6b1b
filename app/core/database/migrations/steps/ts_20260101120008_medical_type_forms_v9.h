#pragma once

#include "core/database/migrations/schema_migration.h"

// The forms each institution type fills.
class MedicalTypeFormsV9Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 9; }
    void apply(LocalDatabase &database) const override;
};
