#pragma once

#include "core/database/local_database.h"
#include "features/users/data/app_user_draft.h"
#include "features/users/data/app_user_record.h"
#include "shared/services/config/app_runtime_config.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class OrvantaApiClient;

// The users: locally those of one main database (tables users,
// user_administration, user_summary_reports and the first row of
// user_settings), remotely those of the server through its /app-users routes.
// It borrows the connection or the client: their owners open and close them.
class UsersRepository {
public:
    explicit UsersRepository(std::shared_ptr<LocalDatabase> database) : _database(std::move(database)) {}
    explicit UsersRepository(OrvantaApiClient &apiClient) : _apiClient(&apiClient) {}

    bool hasAnyUsers() const;
    // Active users ordered by login under NOCASE.
    QList<AppUserRecord> listUsers() const;
    std::optional<AppUserRecord> findById(qint64 id) const;
    // None without a query for a blank or reserved login.
    std::optional<AppUserRecord> findByLogin(const QString &login) const;
    // The active user whose login matches (trimmed, NOCASE) and whose
    // password verifies; a user without a password matches only the empty
    // password. A record in the old hash format is re-hashed on success.
    // Remotely the server's login: a refusal with 401 and the service
    // manager give none; the client keeps the tokens of a success.
    std::optional<AppUserRecord> authenticate(const QString &login, const QString &password) const;
    // Argument failures "login is required", "login is reserved" and "login
    // already exists"; the state failure "User not found after save".
    AppUserRecord save(const AppUserDraft &draft, const std::optional<UserUiConfig> &initialUi = std::nullopt) const;
    void softDelete(qint64 id) const;

private:
    AppUserRecord recordFromRow(const SqlRow &row, QList<qint64> administrationIds,
                                QList<qint64> summaryReportIds) const;
    AppUserRecord loadAssignments(const SqlRow &row) const;

    std::shared_ptr<LocalDatabase> _database;
    OrvantaApiClient *_apiClient = nullptr;
};
