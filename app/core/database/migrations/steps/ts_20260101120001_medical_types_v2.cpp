/*
 * Creates medical_types, a tree in one table: parent_id points at another row of it, or is NULL
 * for a root.
 */
#include "core/database/migrations/steps/ts_20260101120001_medical_types_v2.h"

#include "core/database/local_database.h"

void MedicalTypesV2Migration::apply(LocalDatabase &database) const
{
    // With foreign keys enforced, deleting a type deletes its whole subtree. The index gives the
    // children of one parent already in sort order.
    static const char16_t *const statements[] = {
        u"CREATE TABLE medical_types (id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL, sort INTEGER NOT NULL, parent_id INTEGER NULL REFERENCES medical_types (id) ON DELETE CASCADE)",
        u"CREATE INDEX idx_medical_types_parent_sort ON medical_types (parent_id, sort)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
