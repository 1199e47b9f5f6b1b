#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// Keeps the API client's access token and its expiry between program starts.
// Reads never fail: whatever cannot be read counts as nothing stored.
class AccessTokenStorage {
public:
    virtual ~AccessTokenStorage() = default;

    virtual std::optional<QString> readAccessToken() const = 0;
    virtual std::optional<QDateTime> readAccessExpiresAt() const = 0;
    // Replaces what was stored; throws AppError when the file cannot be written.
    virtual void saveAccessToken(const QString &token, const QDateTime &expiresAt) = 0;
    // Throws AppError when the file exists and cannot be removed.
    virtual void clear() = 0;
};

// The token file "orvanta.access_token.json" in a directory: one compact JSON
// object {"token", "expiresAt"}, mode 0600.
class FileAccessTokenStorage : public AccessTokenStorage {
public:
    static constexpr const char *kFileName = "orvanta.access_token.json";

    explicit FileAccessTokenStorage(const QString &directory);

    QString filePath() const;

    std::optional<QString> readAccessToken() const override;
    std::optional<QDateTime> readAccessExpiresAt() const override;
    void saveAccessToken(const QString &token, const QDateTime &expiresAt) override;
    void clear() override;

private:
    QString _directory;
};

class MemoryAccessTokenStorage : public AccessTokenStorage {
public:
    std::optional<QString> readAccessToken() const override;
    std::optional<QDateTime> readAccessExpiresAt() const override;
    void saveAccessToken(const QString &token, const QDateTime &expiresAt) override;
    void clear() override;

private:
    mutable std::mutex _mutex;
    std::optional<QString> _token;
    std::optional<QDateTime> _expiresAt;
};

// The memory storage for a blank directory, else the file storage on the
// trimmed directory.
std::unique_ptr<AccessTokenStorage> createAccessTokenStorage(const QString &directory);

// "2026-03-01T08:30:00.000Z": UTC, milliseconds always written.
QString formatAccessTokenExpiry(const QDateTime &time);
// An ISO-8601 date and time with any offset (or "Z"), in UTC; none when the
// text does not parse.
std::optional<QDateTime> parseIsoDateTimeUtc(const QString &text);
