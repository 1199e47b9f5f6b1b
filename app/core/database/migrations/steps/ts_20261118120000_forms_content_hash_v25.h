#pragma once

#include "core/database/migrations/schema_migration.h"

// The structure hash of a form; none until computed.
class FormsContentHashV25Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 25; }
    void apply(LocalDatabase &database) const override;
};
