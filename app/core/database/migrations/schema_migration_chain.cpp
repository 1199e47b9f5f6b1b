/*
 * Sorts the schema steps by target version, checks that they are numbered without a hole, and runs
 * the ones a database needs. The constructor does the sort and the check, so the loops below can
 * rely on ascending order and stop at the first step that is too high.
 */
#include "core/database/migrations/schema_migration_chain.h"

#include "core/database/migrations/steps/app_schema_steps.h"
#include "core/utils/app_error.h"

#include <algorithm>

SchemaMigrationChain::SchemaMigrationChain(QList<Step> steps) : _migrations(std::move(steps))
{
    std::stable_sort(_migrations.begin(), _migrations.end(),
                     [](const Step &a, const Step &b) { return a->targetVersion() < b->targetVersion(); });
    assertContiguousVersions();
}

void SchemaMigrationChain::assertContiguousVersions() const
{
    // Index i must hold version i + 1: versions 1, 2, 2 throw at the third step, where 3 was
    // expected.
    for (int i = 0; i < _migrations.size(); ++i) {
        const int expected = i + 1;
        const int got = _migrations[i]->targetVersion();
        if (got != expected) {
            throw AppError::state(
                QStringLiteral("Миграции должны идти подряд: ожидался targetVersion=%1, получено %2").arg(expected).arg(got));
        }
    }
}

void SchemaMigrationChain::applyThrough(LocalDatabase &database, int version) const
{
    for (const Step &step : _migrations) {
        if (step->targetVersion() > version)
            break;
        step->apply(database);
    }
}

void SchemaMigrationChain::upgrade(LocalDatabase &database, int oldVersion, int newVersion) const
{
    if (oldVersion >= newVersion)
        return;
    // The old version is excluded and the new one included: from 3 to 5 runs steps 4 and 5.
    for (const Step &step : _migrations) {
        const int target = step->targetVersion();
        if (target > newVersion)
            break;
        if (target > oldVersion)
            step->apply(database);
    }
}

const SchemaMigrationChain &appSchemaMigrationChain()
{
    // A broken chain throws here and again at the next first use.
    static const SchemaMigrationChain chain(appSchemaSteps());
    return chain;
}
