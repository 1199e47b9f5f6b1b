/*
 * Runs no statement, but must stay: the chain refuses a gap at version 5.
 */
#include "core/database/migrations/steps/ts_20260101120004_administration_seed_v5.h"

#include "core/database/local_database.h"

void AdministrationSeedV5Migration::apply(LocalDatabase &) const
{
}
