/*
 * Adds the inheritance flag to medical_types.
 */
#include "core/database/migrations/steps/ts_20260101120009_medical_types_inherit_forms_v10.h"

#include "core/database/local_database.h"

void MedicalTypesInheritFormsV10Migration::apply(LocalDatabase &database) const
{
    // SQLite accepts a NOT NULL column on an existing table only with a non-null default; rows
    // already there read 0.
    static const char16_t *const statements[] = {
        u"ALTER TABLE medical_types ADD COLUMN inherit_forms_from_parent INTEGER NOT NULL DEFAULT 0",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
