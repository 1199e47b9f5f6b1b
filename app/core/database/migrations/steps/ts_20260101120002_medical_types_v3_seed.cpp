/*
 * Passes the delivered seed text to applyMedicalTypesV3Seed, which needs the medical_types table
 * of step 2 to exist.
 */
#include "core/database/migrations/steps/ts_20260101120002_medical_types_v3_seed.h"

#include "core/database/local_database.h"
#include "core/database/migrations/medical_types_v3_seed.h"

void MedicalTypesV3SeedMigration::apply(LocalDatabase &database) const
{
    applyMedicalTypesV3Seed(database, medicalTypesV3SeedText());
}
