/*
 * Creates the link table between users and summary reports. The composite key refuses the same
 * pair twice, and deleting a user or a report drops the link but not the other side.
 */
#include "core/database/migrations/steps/ts_20261111200000_user_summary_reports_v24.h"

#include "core/database/local_database.h"

void UserSummaryReportsV24Migration::apply(LocalDatabase &database) const
{
    static const char16_t *const statements[] = {
        u"CREATE TABLE user_summary_reports (user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, summary_report_id INTEGER NOT NULL REFERENCES summary_reports(id) ON DELETE CASCADE, PRIMARY KEY (user_id, summary_report_id))",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
