#pragma once

#include "core/database/migrations/schema_migration.h"

#include <QList>
#include <memory>

class LocalDatabase;

// The ordered steps of the main database schema. Built from steps in any
// order; they must then run 1, 2, 3, … without a gap or a repeat.
class SchemaMigrationChain {
public:
    using Step = std::shared_ptr<const SchemaMigration>;

    explicit SchemaMigrationChain(QList<Step> steps);

    const QList<Step> &migrations() const { return _migrations; }

    // Every step with targetVersion <= version, ascending.
    void applyThrough(LocalDatabase &database, int version) const;
    // Steps with oldVersion < targetVersion <= newVersion; none unless
    // oldVersion < newVersion.
    void upgrade(LocalDatabase &database, int oldVersion, int newVersion) const;

private:
    void assertContiguousVersions() const;

    QList<Step> _migrations;
};

// The application's chain of 25 steps, built on first use.
const SchemaMigrationChain &appSchemaMigrationChain();
