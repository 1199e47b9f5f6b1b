/*
 * Creates a tree of indicators and two dependent tables, one for axis titles and one for formula
 * cells. Deleting an indicator takes its children, titles and formulas along through the cascades,
 * provided the connection enforces foreign keys.
 */
#include "core/database/migrations/steps/ts_20260419120000_indicators_v19.h"

#include "core/database/local_database.h"

void IndicatorsV19Migration::apply(LocalDatabase &database) const
{
    // A null parent_id marks a root. A title is unique by indicator, type and axis_index, so row 0
    // and column 0 can both have one; a formula is unique by its cell. The name "column" is quoted
    // because COLUMN is an SQL keyword.
    static const char16_t *const statements[] = {
        u"CREATE TABLE indicators (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, parent_id INTEGER NULL REFERENCES indicators (id) ON DELETE CASCADE, sort INTEGER NOT NULL)",
        u"CREATE INDEX idx_indicators_parent_sort ON indicators (parent_id, sort)",
        u"CREATE TABLE indicators_titles (id INTEGER PRIMARY KEY AUTOINCREMENT, indicators_id INTEGER NOT NULL REFERENCES indicators (id) ON DELETE CASCADE, type TEXT NOT NULL CHECK (type IN ('row', 'column')), axis_index INTEGER NOT NULL, title TEXT NOT NULL DEFAULT '', size INTEGER NOT NULL DEFAULT 80, UNIQUE (indicators_id, type, axis_index))",
        u"CREATE INDEX idx_indicators_titles_methodology ON indicators_titles (indicators_id)",
        u"CREATE TABLE indicators_formulas (id INTEGER PRIMARY KEY AUTOINCREMENT, indicators_id INTEGER NOT NULL REFERENCES indicators (id) ON DELETE CASCADE, row INTEGER NOT NULL, \"column\" INTEGER NOT NULL, formula TEXT NULL, UNIQUE (indicators_id, row, \"column\"))",
        u"CREATE INDEX idx_indicators_formulas_methodology ON indicators_formulas (indicators_id)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
