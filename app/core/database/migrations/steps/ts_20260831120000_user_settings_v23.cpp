/*
 * Creates user_settings with at most one row per user, since user_id is the primary key; ui_json
 * is text that the schema does not validate.
 */
#include "core/database/migrations/steps/ts_20260831120000_user_settings_v23.h"

#include "core/database/local_database.h"

void UserSettingsV23Migration::apply(LocalDatabase &database) const
{
    static const char16_t *const statements[] = {
        u"CREATE TABLE user_settings (user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, ui_json TEXT NOT NULL, updated_at TEXT NOT NULL)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
