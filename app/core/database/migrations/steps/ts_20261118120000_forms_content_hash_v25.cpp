/*
 * Adds content_hash to forms without a default, so the rows already there hold null until
 * something writes a hash.
 */
#include "core/database/migrations/steps/ts_20261118120000_forms_content_hash_v25.h"

#include "core/database/local_database.h"

void FormsContentHashV25Migration::apply(LocalDatabase &database) const
{
    static const char16_t *const statements[] = {
        u"ALTER TABLE forms ADD COLUMN content_hash TEXT",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
