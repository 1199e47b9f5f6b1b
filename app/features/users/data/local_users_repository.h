#pragma once

#include "core/database/local_database.h"
#include "features/users/data/users_repository.h"

#include <memory>

// The users of one main database (tables users, user_administration,
// user_summary_reports and the first row of user_settings). It borrows the
// connection: its owner opens and closes it.
class LocalUsersRepository final : public UsersRepository {
public:
    explicit LocalUsersRepository(std::shared_ptr<LocalDatabase> database) : _database(std::move(database)) {}

    bool hasAnyUsers() const override;
    QList<AppUserRecord> listUsers() const override;
    std::optional<AppUserRecord> findById(qint64 id) const override;
    // Logins compare under SQLite's NOCASE, which folds only A–Z.
    std::optional<AppUserRecord> findByLogin(const QString &login) const override;
    // A user without a password matches only the empty password; a record
    // in the old hash format is re-hashed on success.
    std::optional<AppUserRecord> authenticate(const QString &login, const QString &password) const override;
    // The server's login: only a stored password passes, and every path
    // (no such login, no password, a wrong one, a hash of the old format)
    // spends the same password hashing, so the answer's timing does not
    // tell which logins exist.
    std::optional<AppUserRecord> authenticateWithPassword(const QString &login, const QString &password) const;
    AppUserRecord save(const AppUserDraft &draft,
                       const std::optional<UserUiConfig> &initialUi = std::nullopt) const override;
    void softDelete(qint64 id) const override;

private:
    AppUserRecord recordFromRow(const SqlRow &row, QList<qint64> administrationIds,
                                QList<qint64> summaryReportIds) const;
    AppUserRecord loadAssignments(const SqlRow &row) const;

    std::shared_ptr<LocalDatabase> _database;
};
