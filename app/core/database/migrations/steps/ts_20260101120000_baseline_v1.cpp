/*
 * Creates _schema_meta with a plain CREATE TABLE, so running the step again on a database that has
 * the table throws.
 */
#include "core/database/migrations/steps/ts_20260101120000_baseline_v1.h"

#include "core/database/local_database.h"

void BaselineV1Migration::apply(LocalDatabase &database) const
{
    static const char16_t *const statements[] = {
        u"CREATE TABLE _schema_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
