/*
 * Adds use_for_calculated_forms to summary_reports with the default 0, so the reports already
 * stored have the flag off until something sets it.
 */
#include "core/database/migrations/steps/ts_20260101120015_summary_reports_calculated_flag_v16.h"

#include "core/database/local_database.h"

void SummaryReportsCalculatedFlagV16Migration::apply(LocalDatabase &database) const
{
    static const char16_t *const statements[] = {
        u"ALTER TABLE summary_reports ADD COLUMN use_for_calculated_forms INTEGER NOT NULL DEFAULT 0",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
