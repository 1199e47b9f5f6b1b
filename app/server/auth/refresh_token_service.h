#pragma once

#include "core/database/local_database.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

// The refresh tokens of the server, kept only as hashes in the table
// refresh_tokens of the server's own main database. Rows are never deleted.
class RefreshTokenService {
public:
    struct Holder {
        bool isServiceManager = false;
        std::optional<qint64> userId;
        bool operator==(const Holder &) const = default;
    };

    explicit RefreshTokenService(std::shared_ptr<LocalDatabase> database) : _database(std::move(database)) {}

    // A new token for the holder, live for 180 days; the plain token.
    QString issue(bool isServiceManager, std::optional<qint64> userId) const;
    QString issueAt(bool isServiceManager, std::optional<qint64> userId, const QDateTime &now) const;
    // The holder of a live token, or none. An unreadable stored expiry is a
    // format failure.
    std::optional<Holder> validate(const QString &token) const;
    std::optional<Holder> validateAt(const QString &token, const QDateTime &now) const;
    // True when this call revoked it: of requests sending one token at once,
    // only one sees true, so a rotation hands out one successor.
    bool revoke(const QString &token) const;
    // Every refresh token of the service manager.
    void revokeAllForServiceManager() const;
    // At start: when the stored manager password is not the one the tokens
    // were issued under, every refresh token of the service manager goes.
    // Only a digest of the stored hash is kept, in table server_state.
    // True when it revoked them.
    bool revokeServiceManagerIfSecretChanged(const QString &storedManagerPassword) const;
    // Every refresh token of one user: after a password or type change and
    // after the user is deleted.
    void revokeAllForUserId(qint64 userId) const;

private:
    std::shared_ptr<LocalDatabase> _database;
};
