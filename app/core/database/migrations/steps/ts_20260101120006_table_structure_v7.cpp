/*
 * Rebuilds form_tables without columns_count and rows_count, then creates the tables that describe
 * its rows, columns and titles. The statements depend on their order and run one by one.
 */
#include "core/database/migrations/steps/ts_20260101120006_table_structure_v7.h"

#include "core/database/local_database.h"

void TableStructureV7Migration::apply(LocalDatabase &database) const
{
    // The copy must finish before the old table is dropped, and it lists id explicitly, so table
    // 12 is still table 12 afterwards. SQLite drops an index together with its table, so
    // idx_form_tables_form_id is created again, after the drop has freed its name. The three new
    // tables refer to form_tables by its final name. Their composite keys allow one entry per row,
    // per column and per title cell of a table; merge_to_row and merge_to_col have no default, so
    // an insert must give both.
    static const char16_t *const statements[] = {
        u"CREATE TABLE form_tables_new (id INTEGER PRIMARY KEY AUTOINCREMENT, form_id INTEGER NOT NULL REFERENCES forms (id) ON DELETE CASCADE, table_name TEXT NOT NULL, title TEXT NOT NULL, fixed_columns INTEGER NOT NULL DEFAULT 0, fixed_rows INTEGER NOT NULL DEFAULT 0, float_type INTEGER NOT NULL DEFAULT 0)",
        u"INSERT INTO form_tables_new (id, form_id, table_name, title, fixed_columns, fixed_rows, float_type) SELECT id, form_id, table_name, title, fixed_columns, fixed_rows, float_type FROM form_tables",
        u"DROP TABLE form_tables",
        u"ALTER TABLE form_tables_new RENAME TO form_tables",
        u"CREATE INDEX idx_form_tables_form_id ON form_tables (form_id)",
        u"CREATE TABLE table_rows (table_id INTEGER NOT NULL REFERENCES form_tables (id) ON DELETE CASCADE, row_index INTEGER NOT NULL, height REAL NOT NULL DEFAULT 0, is_custom INTEGER NOT NULL DEFAULT 0, custom_type TEXT NOT NULL DEFAULT '', comment TEXT NOT NULL DEFAULT '', PRIMARY KEY (table_id, row_index))",
        u"CREATE TABLE table_columns (table_id INTEGER NOT NULL REFERENCES form_tables (id) ON DELETE CASCADE, col_index INTEGER NOT NULL, width REAL NOT NULL DEFAULT 0, is_custom INTEGER NOT NULL DEFAULT 0, custom_type TEXT NOT NULL DEFAULT '', comment TEXT NOT NULL DEFAULT '', PRIMARY KEY (table_id, col_index))",
        u"CREATE TABLE table_titles (table_id INTEGER NOT NULL REFERENCES form_tables (id) ON DELETE CASCADE, row_index INTEGER NOT NULL, col_index INTEGER NOT NULL, merge_to_row INTEGER NOT NULL, merge_to_col INTEGER NOT NULL, font_name TEXT NOT NULL DEFAULT '', font_size INTEGER NOT NULL DEFAULT 10, font_bold INTEGER NOT NULL DEFAULT 0, font_italic INTEGER NOT NULL DEFAULT 0, align_vertical TEXT NOT NULL DEFAULT 'T', align_horizontal TEXT NOT NULL DEFAULT 'L', orientation INTEGER NOT NULL DEFAULT 0, indent INTEGER NOT NULL DEFAULT 0, text TEXT NOT NULL DEFAULT '', PRIMARY KEY (table_id, row_index, col_index))",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
