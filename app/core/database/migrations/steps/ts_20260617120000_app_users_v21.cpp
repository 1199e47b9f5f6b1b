/*
 * Creates users and the table linking them to administration nodes; deleting either side removes
 * the link through the cascade.
 */
#include "core/database/migrations/steps/ts_20260617120000_app_users_v21.h"

#include "core/database/local_database.h"

void AppUsersV21Migration::apply(LocalDatabase &database) const
{
    // The partial index keeps a login unique among rows with deleted = 0. 'Admin' and 'admin'
    // collide through NOCASE while both are active, but a row marked deleted frees its login for a
    // new one.
    static const char16_t *const statements[] = {
        u"CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, login TEXT NOT NULL COLLATE NOCASE, password_hash TEXT, password_salt TEXT, user_type TEXT NOT NULL CHECK (user_type IN ('user', 'supervisor')), deleted INTEGER NOT NULL DEFAULT 0 CHECK (deleted IN (0, 1)))",
        u"CREATE UNIQUE INDEX idx_users_login_active ON users (login) WHERE deleted = 0",
        u"CREATE TABLE user_administration (user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, administration_id INTEGER NOT NULL REFERENCES administration(id) ON DELETE CASCADE, PRIMARY KEY (user_id, administration_id))",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
