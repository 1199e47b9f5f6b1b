/*
 * Adds orvanta_1_id to summary_reports; SQLite accepts a NOT NULL column on an existing table only
 * with a non-null default, hence the DEFAULT.
 */
#include "core/database/migrations/steps/ts_20260101120014_summary_reports_orvanta1_v15.h"

#include "core/database/local_database.h"

void SummaryReportsOrvanta1V15Migration::apply(LocalDatabase &database) const
{
    static const char16_t *const statements[] = {
        u"ALTER TABLE summary_reports ADD COLUMN orvanta_1_id TEXT NOT NULL DEFAULT ''",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
