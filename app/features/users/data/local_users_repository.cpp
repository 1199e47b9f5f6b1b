/*
 * Stores users with their passwords and assignments in the main database. Lookups see only rows
 * with deleted = 0 and return records whose id lists are sorted and free of repeats. Both login
 * methods find the record first and then fetch hash and salt separately, since a record carries
 * neither. A save settles the login and the password before its transaction, writes all tables
 * inside it, and reads the user back through findById for the result.
 */
#include "features/users/data/local_users_repository.h"
#include "shared/services/config/user_ui_config_codec.h"

#include "core/utils/app_error.h"
#include "core/utils/crypto_utils.h"
#include "features/users/data/app_user_password_codec.h"
#include "shared/data/service_login.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// These are the columns recordFromRow reads, plus the salt. Without password_hash in the list it
// could not set hasPassword.
const QString kUserColumns = QStringLiteral("id, login, password_hash, password_salt, user_type");

QList<qint64> sortedDistinct(QList<qint64> ids)
{
    // std::unique drops only neighbouring repeats, so the sort has to come first: 3, 1, 3 becomes
    // 1, 3, 3 and then 1, 3.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QList<qint64> idColumn(const SqlRows &rows, QAnyStringView column)
{
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const SqlRow &r : rows)
        ids.append(r.toInt(column));
    return sortedDistinct(ids);
}

QString nowIsoUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

AppUserRecord LocalUsersRepository::recordFromRow(const SqlRow &row, QList<qint64> administrationIds,
                                             QList<qint64> summaryReportIds) const
{
    AppUserRecord r;
    r.id = row.toInt(u"id");
    r.login = row.toString(u"login");
    r.userType = appUserTypeFromName(row.toString(u"user_type"));
    // Only NULL means no password, the same test findById makes in SQL. The salt is not consulted
    // here.
    r.hasPassword = !row.isNull(u"password_hash");
    r.administrationIds = std::move(administrationIds);
    r.summaryReportIds = std::move(summaryReportIds);
    return r;
}

// Completes a single user row with two further queries. listUsers avoids this per-user cost by
// reading both assignment tables whole.
AppUserRecord LocalUsersRepository::loadAssignments(const SqlRow &row) const
{
    const qint64 id = row.toInt(u"id");
    const SqlRows admins = _database->rawQuery(
        QStringLiteral("SELECT administration_id FROM user_administration WHERE user_id = ?"), {id});
    const SqlRows reports = _database->rawQuery(
        QStringLiteral("SELECT summary_report_id FROM user_summary_reports WHERE user_id = ?"), {id});
    return recordFromRow(row, idColumn(admins, u"administration_id"), idColumn(reports, u"summary_report_id"));
}

bool LocalUsersRepository::hasAnyUsers() const
{
    // Soft-deleted users do not count, so a database holding nothing else answers false.
    return !_database->rawQuery(QStringLiteral("SELECT 1 FROM users WHERE deleted = 0 LIMIT 1")).isEmpty();
}

QList<AppUserRecord> LocalUsersRepository::listUsers() const
{
    const SqlRows users = _database->rawQuery(
        QStringLiteral("SELECT %1 FROM users WHERE deleted = 0 ORDER BY login COLLATE NOCASE").arg(kUserColumns));
    // Both assignment tables are read once and grouped by user, which keeps the listing at three
    // queries however many users there are. Groups whose user is not in the list above are never
    // looked up, and a user without a group gets an empty list from value().
    QHash<qint64, QList<qint64>> admins;
    for (const SqlRow &r : _database->rawQuery(QStringLiteral("SELECT user_id, administration_id FROM user_administration")))
        admins[r.toInt(u"user_id")].append(r.toInt(u"administration_id"));
    QHash<qint64, QList<qint64>> reports;
    for (const SqlRow &r :
         _database->rawQuery(QStringLiteral("SELECT user_id, summary_report_id FROM user_summary_reports")))
        reports[r.toInt(u"user_id")].append(r.toInt(u"summary_report_id"));

    QList<AppUserRecord> out;
    out.reserve(users.size());
    for (const SqlRow &row : users) {
        const qint64 id = row.toInt(u"id");
        out.append(recordFromRow(row, sortedDistinct(admins.value(id)), sortedDistinct(reports.value(id))));
    }
    return out;
}

std::optional<AppUserRecord> LocalUsersRepository::findById(qint64 id) const
{
    // Every protected request of a user asks for it: one fixed statement,
    // without the password columns, with the assignments folded in.
    const SqlRows joined = _database->rawQuery(
        QStringLiteral("SELECT u.id, u.login, u.user_type, u.password_hash IS NOT NULL AS has_password, "
                       "(SELECT group_concat(administration_id) FROM user_administration WHERE user_id = u.id) "
                       "AS administration_ids, "
                       "(SELECT group_concat(summary_report_id) FROM user_summary_reports WHERE user_id = u.id) "
                       "AS summary_report_ids "
                       "FROM users u WHERE u.id = ? AND u.deleted = 0 LIMIT 1"),
        {id});
    if (joined.isEmpty())
        return std::nullopt;
    const SqlRow &row = joined.first();
    // Turns group_concat text into ids: "7,3,7" becomes 3, 7. SkipEmptyParts matters for a user
    // without assignments, because splitting an empty text would otherwise leave one empty part
    // that toLongLong reads as 0. The sort is needed since the query sets no order for the
    // concatenation.
    const auto ids = [&](QAnyStringView column) {
        QList<qint64> out;
        for (const QString &part : row.toString(column).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.append(part.toLongLong());
        return sortedDistinct(out);
    };
    AppUserRecord r;
    r.id = row.toInt(u"id");
    r.login = row.toString(u"login");
    r.userType = appUserTypeFromName(row.toString(u"user_type"));
    r.hasPassword = row.toInt(u"has_password") != 0;
    r.administrationIds = ids(u"administration_ids");
    r.summaryReportIds = ids(u"summary_report_ids");
    return r;
}

std::optional<AppUserRecord> LocalUsersRepository::findByLogin(const QString &login) const
{
    const QString trimmed = login.trimmed();
    // Checked on the trimmed login, so surrounding spaces make no difference, and before the
    // query, so such a login never reaches the database.
    if (namesNoStoredUser(trimmed))
        return std::nullopt;
    const SqlRows rows = _database->rawQuery(
        QStringLiteral("SELECT %1 FROM users WHERE deleted = 0 AND login = ? COLLATE NOCASE LIMIT 1").arg(kUserColumns),
        {trimmed});
    if (rows.isEmpty())
        return std::nullopt;
    return loadAssignments(rows.first());
}

std::optional<AppUserRecord> LocalUsersRepository::authenticate(const QString &login, const QString &password) const
{
    const auto record = findByLogin(login);
    if (!record)
        return std::nullopt;
    // The hash and salt are fetched here and stay local to the login; the record holds just
    // hasPassword.
    const SqlRows rows = _database->rawQuery(
        QStringLiteral("SELECT password_hash, password_salt FROM users WHERE id = ?"), {record->id});
    if (rows.isEmpty())
        return std::nullopt;
    const auto hash = rows.first().toOptString(u"password_hash");
    const auto salt = rows.first().toOptString(u"password_salt");
    switch (AppUserPasswordCodec::verify(password, hash, salt)) {
    case AppUserPasswordCodec::Verdict::rejected:
        return std::nullopt;
    // verify gives this verdict only after finding both stored values, so *hash and *salt can be
    // dereferenced below. The count of updated rows is ignored: the password has already matched,
    // and the login succeeds even if the re-hash finds nothing to replace.
    case AppUserPasswordCodec::Verdict::acceptedLegacy: {
        const auto encoded = AppUserPasswordCodec::encode(password);
        // Only while the old hash is still the stored one: a password changed
        // meanwhile is not overwritten.
        _database->rawUpdate(QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ? "
                                            "WHERE id = ? AND password_hash = ? AND password_salt = ?"),
                             {encoded.hash, encoded.salt, record->id, *hash, *salt});
        break;
    }
    case AppUserPasswordCodec::Verdict::accepted:
        break;
    }
    return record;
}

std::optional<AppUserRecord> LocalUsersRepository::authenticateWithPassword(const QString &login,
                                                                           const QString &password) const
{
    const auto record = findByLogin(login);
    // Both stay empty for an unknown login, so the condition below handles that case together with
    // a user who has no password.
    std::optional<QString> hash, salt;
    if (record) {
        const SqlRows rows = _database->rawQuery(
            QStringLiteral("SELECT password_hash, password_salt FROM users WHERE id = ?"), {record->id});
        if (!rows.isEmpty()) {
            hash = rows.first().toOptString(u"password_hash");
            salt = rows.first().toOptString(u"password_salt");
        }
    }
    // An empty password has to be refused before verify is reached, because verify accepts it for
    // a user without a stored hash. The decoy check is paid before returning, since these paths do
    // no hashing of their own.
    if (!record || !hash || !salt || password.isEmpty()) {
        AppUserPasswordCodec::spendVerification(password);
        return std::nullopt;
    }
    // Checking an old-format hash takes a single SHA-256, far less than PBKDF2, so the difference
    // is made up here. It happens before the verdict is known and therefore for right and wrong
    // passwords alike.
    if (!crypto::isHashedSecret(*hash))
        AppUserPasswordCodec::spendVerification(password);
    switch (AppUserPasswordCodec::verify(password, hash, salt)) {
    case AppUserPasswordCodec::Verdict::rejected:
        return std::nullopt;
    case AppUserPasswordCodec::Verdict::acceptedLegacy: {
        const auto encoded = AppUserPasswordCodec::encode(password);
        // As in authenticate, the old hash and salt in the WHERE clause keep a password changed in
        // the meantime from being overwritten.
        _database->rawUpdate(QStringLiteral("UPDATE users SET password_hash = ?, password_salt = ? "
                                            "WHERE id = ? AND password_hash = ? AND password_salt = ?"),
                             {encoded.hash, encoded.salt, record->id, *hash, *salt});
        break;
    }
    case AppUserPasswordCodec::Verdict::accepted:
        break;
    }
    return record;
}

AppUserRecord LocalUsersRepository::save(const AppUserDraft &draft, const std::optional<UserUiConfig> &initialUi) const
{
    // This login is the one used for both the duplicate check and the writes, so the two cannot
    // disagree on its form.
    const QString login = saveableLogin(draft);


    const SqlRows existing = _database->rawQuery(
        QStringLiteral("SELECT id FROM users WHERE deleted = 0 AND login = ? COLLATE NOCASE LIMIT 1"), {login});
    // A match is allowed when it is the edited user itself: changing user 5 from "anna" to "Anna"
    // finds row 5 and goes on, while a new user or user 6 asking for "Anna" gets the conflict.
    if (!existing.isEmpty() && (!draft.id || existing.first().toInt(u"id") != *draft.id))
        throw AppError(QStringLiteral("login already exists"), AppError::Kind::Conflict);

    // Null values alone could not tell "remove the password" from "leave it", so the flag does.
    // clearPassword sets it with both values null, a non-empty new password sets it with a fresh
    // hash, and an absent or empty new password leaves it false.
    bool passwordChanges = false;
    QVariant hash, salt; // null: no password
    if (draft.clearPassword) {
        passwordChanges = true;
    } else if (draft.newPassword && !draft.newPassword->isEmpty()) {
        passwordChanges = true;
        // Hashing is slow by design, so it is done before the transaction opens.
        const auto encoded = AppUserPasswordCodec::encode(*draft.newPassword);
        hash = encoded.hash;
        salt = encoded.salt;
    }
    const QString typeName = appUserTypeName(draft.userType);
    const QList<qint64> adminIds = sortedDistinct(draft.administrationIds);
    const QList<qint64> reportIds = sortedDistinct(draft.summaryReportIds);

    // One transaction covers the user row, the first settings row and both assignment lists, so
    // that they change together. Its result is the id, which for a new user is known only after
    // the insert.
    const qint64 id = _database->transaction([&](LocalDatabase &tx) -> qint64 {
        qint64 userId;
        if (!draft.id) {
            userId = tx.rawInsert(QStringLiteral("INSERT INTO users (login, password_hash, password_salt, user_type, "
                                                 "deleted) VALUES (?, ?, ?, ?, 0)"),
                                  {login, hash, salt, typeName});
            // A new user gets a settings row at once, with the defaults if no preferences were
            // passed. Because the row exists, LocalUserSettingsRepository::load will not seed this
            // user from the settings file. For an edit, initialUi has no effect.
            const UserUiConfig ui = initialUi.value_or(UserUiConfig{});
            tx.rawInsert(QStringLiteral("INSERT INTO user_settings (user_id, ui_json, updated_at) VALUES (?, ?, ?)"),
                         {userId, user_ui_config_codec::text(ui), nowIsoUtc()});
        } else {
            userId = *draft.id;
            if (passwordChanges) {
                tx.rawUpdate(QStringLiteral("UPDATE users SET login = ?, user_type = ?, password_hash = ?, "
                                            "password_salt = ? WHERE id = ?"),
                             {login, typeName, hash, salt, userId});
            } else {
                // Leaves out the password columns, so a stored password survives an edit that does
                // not mention it.
                tx.rawUpdate(QStringLiteral("UPDATE users SET login = ?, user_type = ? WHERE id = ?"),
                             {login, typeName, userId});
            }
        }
        // Assignments are replaced, not merged: with 1 and 2 stored and 2 and 3 in the draft, both
        // old rows go and 2 and 3 are inserted. An empty list removes them all. Since the ids are
        // already distinct, no pair is inserted twice.
        tx.rawDelete(QStringLiteral("DELETE FROM user_administration WHERE user_id = ?"), {userId});
        for (qint64 a : adminIds)
            tx.rawInsert(QStringLiteral("INSERT INTO user_administration (user_id, administration_id) VALUES (?, ?)"),
                         {userId, a});
        tx.rawDelete(QStringLiteral("DELETE FROM user_summary_reports WHERE user_id = ?"), {userId});
        for (qint64 r : reportIds)
            tx.rawInsert(
                QStringLiteral("INSERT INTO user_summary_reports (user_id, summary_report_id) VALUES (?, ?)"),
                {userId, r});
        return userId;
    });

    // Returns what is stored, not the draft, so the caller sees the final login, the sorted ids
    // and hasPassword. If the id belongs to no live user, this lookup finds nothing and the save
    // throws.
    const auto saved = findById(id);
    if (!saved)
        throw AppError::state(QStringLiteral("User not found after save"));
    return *saved;
}

void LocalUsersRepository::softDelete(qint64 id) const
{
    // The user row stays, marked as deleted, which hides it from the lookups and from the
    // duplicate check in save. The assignments are really removed, and the user_settings row is
    // not touched.
    _database->transaction([&](LocalDatabase &tx) {
        tx.rawUpdate(QStringLiteral("UPDATE users SET deleted = 1 WHERE id = ?"), {id});
        tx.rawDelete(QStringLiteral("DELETE FROM user_administration WHERE user_id = ?"), {id});
        tx.rawDelete(QStringLiteral("DELETE FROM user_summary_reports WHERE user_id = ?"), {id});
    });
}
