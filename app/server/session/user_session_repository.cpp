/*
 * Resolves and changes users' working sessions, with a map in memory in front of the table. A
 * lookup tries the map, then the table, and last derives defaults from the current global
 * settings. An update resolves the session the same way, applies the patch, lets the caller's
 * check refuse the result, and only then writes the row and the map. The map has a shared mutex
 * for short accesses; updates also hold a separate mutex from start to end.
 */
#include "server/session/user_session_repository.h"

#include "core/utils/app_error.h"
#include "server/server_time.h"
#include "shared/services/storage/database_storage_paths.h"

#include <limits>

namespace {

// Turns a row into a record or throws; a malformed year or timestamp is not replaced by a default.
UserSessionRecord recordFromRow(const SqlRow &row)
{
    UserSessionRecord r;
    const QVariant year = row.value(u"year");
    // The range is tested on the 64-bit value before narrowing: 3000000000 is refused here rather
    // than wrapped into some other int.
    if (year.typeId() != QMetaType::LongLong || year.toLongLong() < std::numeric_limits<int>::min()
        || year.toLongLong() > std::numeric_limits<int>::max())
        throw AppError::state(QStringLiteral("user_sessions.year не целое число: %1").arg(year.toString()));
    r.year = int(year.toLongLong());
    r.activeDatabasePath = row.toString(u"active_database_path");
    r.activeSubReportId = row.toOptInt(u"active_sub_report_id");
    const QString updated = row.toString(u"updated_at");
    const auto when = parseIsoUtc(updated);
    if (!when)
        throw AppError(QStringLiteral("Invalid date format: %1").arg(updated), AppError::Kind::InvalidArgument);
    r.updatedAt = *when;
    return r;
}

} // namespace

// Returns a copy, so the caller holds no reference into the map once the lock is gone.
std::optional<UserSessionRecord> UserSessionRepository::cached(qint64 userId) const
{
    std::shared_lock lock(_cacheMutex);
    const auto it = _cache.find(userId);
    return it == _cache.end() ? std::nullopt : std::optional<UserSessionRecord>(it->second);
}

void UserSessionRepository::remember(qint64 userId, const UserSessionRecord &record) const
{
    std::unique_lock lock(_cacheMutex);
    _cache[userId] = record;
}

UserSessionRecord UserSessionRepository::resolveForUser(qint64 userId, bool storeNew) const
{
    if (auto known = cached(userId))
        return *known;
    LocalDatabase &reads = _reader ? _reader() : *_database;
    const SqlRows rows = reads.rawQuery(
        QStringLiteral("SELECT user_id, year, active_database_path, active_sub_report_id, updated_at "
                       "FROM user_sessions WHERE user_id = ?"),
        {userId});
    if (!rows.isEmpty()) {
        const UserSessionRecord r = recordFromRow(rows.first());
        remember(userId, r);
        return r;
    }

    const auto global = _configHolder.currentPtr();
    UserSessionRecord r;
    r.year = global->year;
    r.activeDatabasePath = normalizeDatabaseStorageRoot(global->resolvedActiveEntry(_appRoot).path, _appRoot);
    r.activeSubReportId = global->activeSubReportId;
    r.updatedAt = QDateTime::currentDateTimeUtc();
    if (!storeNew)
        return r;
    // Two first requests of one user may race here; the second insert finds
    // the row and is dropped, and both answer the same defaults.
    _database->rawInsert(
        QStringLiteral("INSERT OR IGNORE INTO user_sessions (user_id, year, active_database_path, "
                       "active_sub_report_id, updated_at) VALUES (?, ?, ?, ?, ?)"),
        {userId, r.year, r.activeDatabasePath, r.activeSubReportId ? QVariant(*r.activeSubReportId) : QVariant(),
         isoUtc(r.updatedAt)});
    // These defaults are not remembered, since the insert may have been ignored in favour of an
    // existing row; the next call reads what the table really holds.
    return r;
}

UserSessionRecord UserSessionRepository::updateForUser(qint64 userId, const SessionPatchFields &fields,
                                                       const std::function<void(const AppRuntimeConfig &)> &check) const
{
    // Updates take turns, so that the remembered session is the stored one.
    std::lock_guard turn(_writeMutex);
    const auto global = _configHolder.currentPtr();
    // Resolving with the default storeNew gives a new user a row first, which the UPDATE below
    // needs. It takes only the cache mutex, so calling it while holding the write mutex does not
    // deadlock.
    const AppRuntimeConfig current = resolveForUser(userId).toRuntimeConfig(*global);
    const AppRuntimeConfig next = applySessionPatch(_appRoot, current, fields, *global);
    if (check)
        check(next);

    UserSessionRecord r;
    r.year = next.year;
    r.activeDatabasePath = next.activeDatabasePath.value_or(QString());
    r.activeSubReportId = next.activeSubReportId;
    r.updatedAt = QDateTime::currentDateTimeUtc();
    _database->rawUpdate(QStringLiteral("UPDATE user_sessions SET year = ?, active_database_path = ?, "
                                        "active_sub_report_id = ?, updated_at = ? WHERE user_id = ?"),
                         {r.year, r.activeDatabasePath,
                          r.activeSubReportId ? QVariant(*r.activeSubReportId) : QVariant(), isoUtc(r.updatedAt),
                          userId});
    // Comes after the write: if the update throws, the map keeps the previous session.
    remember(userId, r);
    return r;
}
