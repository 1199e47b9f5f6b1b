/*
 * Creates the summary_reports table with a single statement.
 */
#include "core/database/migrations/steps/ts_20260101120013_summary_reports_v14.h"

#include "core/database/local_database.h"

void SummaryReportsV14Migration::apply(LocalDatabase &database) const
{
    // A fresh row starts with need_recalc at 1 and date_recalc null, so it counts as due for
    // recalculation, and include_administration starts as the text of an empty JSON array.
    static const char16_t *const statements[] = {
        u"CREATE TABLE summary_reports (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, include_administration TEXT NOT NULL DEFAULT '[]', sort INTEGER NOT NULL DEFAULT 0, need_recalc INTEGER NOT NULL DEFAULT 1 CHECK (need_recalc IN (0, 1)), date_recalc INTEGER, date_update INTEGER NOT NULL)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
