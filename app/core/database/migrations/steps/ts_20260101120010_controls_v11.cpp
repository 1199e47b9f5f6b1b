/*
 * Creates the controls table and an index for finding its rows by form and table name.
 */
#include "core/database/migrations/steps/ts_20260101120010_controls_v11.h"

#include "core/database/local_database.h"

void ControlsV11Migration::apply(LocalDatabase &database) const
{
    // form_name and table_name are nullable text without foreign keys, so deleting a form leaves
    // its rows here. relation has no default and must be given.
    static const char16_t *const statements[] = {
        u"CREATE TABLE controls (id INTEGER PRIMARY KEY AUTOINCREMENT, form_name TEXT, table_name TEXT, left_expression TEXT NOT NULL DEFAULT '', right_expression TEXT NOT NULL DEFAULT '', relation TEXT NOT NULL, cycl TEXT NOT NULL DEFAULT '', comment TEXT NOT NULL DEFAULT '')",
        u"CREATE INDEX idx_controls_form_table ON controls (form_name, table_name)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
