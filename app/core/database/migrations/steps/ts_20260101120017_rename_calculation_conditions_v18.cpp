/*
 * Renames calculated_conditions to calculation_conditions and gives its index a matching name.
 */
#include "core/database/migrations/steps/ts_20260101120017_rename_calculation_conditions_v18.h"

#include "core/database/local_database.h"

void RenameCalculationConditionsV18Migration::apply(LocalDatabase &database) const
{
    // SQLite carries an index through a table rename under its old name, so it is dropped and
    // created anew. IF EXISTS lets the step pass where the old index is absent.
    static const char16_t *const statements[] = {
        u"ALTER TABLE calculated_conditions RENAME TO calculation_conditions",
        u"DROP INDEX IF EXISTS idx_calculated_conditions_table",
        u"CREATE INDEX idx_calculation_conditions_table ON calculation_conditions (table_id)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
