/*
 * Folds form names to upper case, then adds the unique indexes.
 */
#include "core/database/migrations/steps/ts_20260101120007_form_name_unique_v8.h"

#include "core/database/local_database.h"

void FormNameUniqueV8Migration::apply(LocalDatabase &database) const
{
    // The update comes first so that f12 and F12 meet as duplicates in the index. Table names are
    // not folded: t1 and T1 remain different.
    static const char16_t *const statements[] = {
        u"UPDATE forms SET form_name = UPPER(form_name)",
        u"CREATE UNIQUE INDEX IF NOT EXISTS idx_forms_form_name ON forms (form_name)",
        u"CREATE UNIQUE INDEX IF NOT EXISTS idx_form_tables_form_id_table_name ON form_tables (form_id, table_name)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
