#pragma once

#include "core/database/migrations/schema_migration.h"

// A type may fill the forms of its parent.
class MedicalTypesInheritFormsV10Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 10; }
    void apply(LocalDatabase &database) const override;
};
