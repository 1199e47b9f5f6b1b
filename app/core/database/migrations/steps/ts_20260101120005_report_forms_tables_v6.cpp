/*
 * Creates forms and form_tables, where each table row belongs to one form and goes with it when
 * the form is deleted under enforced foreign keys.
 */
#include "core/database/migrations/steps/ts_20260101120005_report_forms_tables_v6.h"

#include "core/database/local_database.h"

void ReportFormsTablesV6Migration::apply(LocalDatabase &database) const
{
    // Nothing here stops two forms from sharing a name, or two tables within a form; step 8 adds
    // those unique indexes. The index on form_id serves the lookup of a form's tables.
    static const char16_t *const statements[] = {
        u"CREATE TABLE forms (id INTEGER PRIMARY KEY AUTOINCREMENT, form_name TEXT NOT NULL, title TEXT NOT NULL, sort INTEGER NOT NULL, calculated INTEGER NOT NULL DEFAULT 0)",
        u"CREATE TABLE form_tables (id INTEGER PRIMARY KEY AUTOINCREMENT, form_id INTEGER NOT NULL REFERENCES forms (id) ON DELETE CASCADE, table_name TEXT NOT NULL, title TEXT NOT NULL, columns_count INTEGER NOT NULL DEFAULT 0, rows_count INTEGER NOT NULL DEFAULT 0, fixed_columns INTEGER NOT NULL DEFAULT 0, fixed_rows INTEGER NOT NULL DEFAULT 0, float_type INTEGER NOT NULL DEFAULT 0)",
        u"CREATE INDEX idx_form_tables_form_id ON form_tables (form_id)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
