/*
 * Creates the administration tree and the index that reads one parent's children in sort order.
 */
#include "core/database/migrations/steps/ts_20260101120003_administration_table_v4.h"

#include "core/database/local_database.h"

void AdministrationTableV4Migration::apply(LocalDatabase &database) const
{
    // parent_id is a foreign key that cascades on delete, but medical_type is a plain integer: the
    // database does not check that it names a row of medical_types.
    static const char16_t *const statements[] = {
        u"CREATE TABLE administration (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, parent_id INTEGER NULL REFERENCES administration (id) ON DELETE CASCADE, medical_type INTEGER NOT NULL, country INTEGER NOT NULL DEFAULT 0, sort INTEGER NOT NULL, orvanta_1_id TEXT NOT NULL DEFAULT '')",
        u"CREATE INDEX idx_administration_parent_sort ON administration (parent_id, sort)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
