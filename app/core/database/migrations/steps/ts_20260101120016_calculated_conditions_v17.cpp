/*
 * Adds a scan number to form_tables and creates calculated_conditions, whose rows go with their
 * form table when the connection enforces foreign keys.
 */
#include "core/database/migrations/steps/ts_20260101120016_calculated_conditions_v17.h"

#include "core/database/local_database.h"

void CalculatedConditionsV17Migration::apply(LocalDatabase &database) const
{
    // The UNIQUE key allows one condition per cell: a second row for table 5, row 2, column 3 is
    // refused. calc_type accepts 'sum' and 'cnt' and nothing else.
    static const char16_t *const statements[] = {
        u"ALTER TABLE form_tables ADD COLUMN scan INTEGER NOT NULL DEFAULT 0",
        u"CREATE TABLE calculated_conditions (id INTEGER PRIMARY KEY AUTOINCREMENT, table_id INTEGER NOT NULL REFERENCES form_tables (id) ON DELETE CASCADE, row_index INTEGER NOT NULL, column_index INTEGER NOT NULL, calc_type TEXT NOT NULL CHECK (calc_type IN ('sum', 'cnt')), formula TEXT NOT NULL DEFAULT '', condition_text TEXT NOT NULL DEFAULT '', koeff INTEGER NOT NULL DEFAULT 1, country INTEGER NOT NULL DEFAULT 0, types TEXT NOT NULL DEFAULT '*', average INTEGER NOT NULL DEFAULT 0, UNIQUE (table_id, row_index, column_index))",
        u"CREATE INDEX idx_calculated_conditions_table ON calculated_conditions (table_id)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
