/*
 * Creates sub_reports, whose rows can be marked deleted and kept.
 */
#include "core/database/migrations/steps/ts_20260101120011_sub_reports_v12.h"

#include "core/database/local_database.h"

void SubReportsV12Migration::apply(LocalDatabase &database) const
{
    // The unique index covers only rows with deleted = 0, so a deleted report's title can be used
    // again, and several deleted rows may share one.
    static const char16_t *const statements[] = {
        u"CREATE TABLE sub_reports (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, deleted INTEGER NOT NULL DEFAULT 0 CHECK (deleted IN (0, 1)))",
        u"CREATE UNIQUE INDEX idx_sub_reports_title_active ON sub_reports (title) WHERE deleted = 0",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
