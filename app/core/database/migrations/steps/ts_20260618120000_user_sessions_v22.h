#pragma once

#include "core/database/migrations/schema_migration.h"

// Working sessions of the server's users and the hashes of refresh tokens.
class UserSessionsV22Migration : public SchemaMigration {
public:
    int targetVersion() const override { return 22; }
    void apply(LocalDatabase &database) const override;
};
