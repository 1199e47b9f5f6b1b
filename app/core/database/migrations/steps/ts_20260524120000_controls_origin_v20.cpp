/*
 * Adds origin and user_name to controls; rows already stored read as 'main' with a null user_name,
 * since no later statement here fills them.
 */
#include "core/database/migrations/steps/ts_20260524120000_controls_origin_v20.h"

#include "core/database/local_database.h"

void ControlsOriginV20Migration::apply(LocalDatabase &database) const
{
    static const char16_t *const statements[] = {
        u"ALTER TABLE controls ADD COLUMN origin TEXT NOT NULL DEFAULT 'main'",
        u"ALTER TABLE controls ADD COLUMN user_name TEXT",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
