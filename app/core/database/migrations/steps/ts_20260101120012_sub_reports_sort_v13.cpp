/*
 * Gives sub_reports a sort column, then fills it from id, so the row with id 7 gets sort 7 instead
 * of the default 0.
 */
#include "core/database/migrations/steps/ts_20260101120012_sub_reports_sort_v13.h"

#include "core/database/local_database.h"

void SubReportsSortV13Migration::apply(LocalDatabase &database) const
{
    static const char16_t *const statements[] = {
        u"ALTER TABLE sub_reports ADD COLUMN sort INTEGER NOT NULL DEFAULT 0",
        u"UPDATE sub_reports SET sort = id",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
