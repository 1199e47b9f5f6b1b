/*
 * Creates user_sessions, with at most one row per user because user_id is the primary key, and
 * refresh_tokens, which may hold many per user.
 */
#include "core/database/migrations/steps/ts_20260618120000_user_sessions_v22.h"

#include "core/database/local_database.h"

void UserSessionsV22Migration::apply(LocalDatabase &database) const
{
    // refresh_tokens.user_id may be null, so a token can exist without a user. Its index serves
    // lookups by user and also the cascade, which would otherwise scan the whole table for each
    // deleted user.
    static const char16_t *const statements[] = {
        u"CREATE TABLE user_sessions (user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, year INTEGER NOT NULL, active_database_path TEXT NOT NULL, active_sub_report_id INTEGER, updated_at TEXT NOT NULL)",
        u"CREATE TABLE refresh_tokens (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER REFERENCES users(id) ON DELETE CASCADE, token_hash TEXT NOT NULL, expires_at TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0 CHECK (revoked IN (0, 1)), created_at TEXT NOT NULL, is_service_manager INTEGER NOT NULL DEFAULT 0 CHECK (is_service_manager IN (0, 1)))",
        u"CREATE INDEX idx_refresh_tokens_user ON refresh_tokens (user_id)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
