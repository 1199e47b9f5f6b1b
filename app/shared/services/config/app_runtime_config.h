#pragma once

#include "shared/data/json_support.h"
#include "shared/services/logging/log_config.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One configured database storage: a title and its root directory.
struct DatabaseStorageEntry {
    QString title;
    QString path;

    bool isValid() const { return !title.isEmpty() && !path.isEmpty(); }

    // Trims both members (a non-string reads as empty); no skipping and no
    // path resolution: this is the wire form of the remote session.
    static DatabaseStorageEntry fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const DatabaseStorageEntry &) const = default;
};

// Settings of the AI review of controls.
struct ControlAiConfig {
    bool enabled = false;
    QString chatCompletionsUrl;
    QString model;
    QString apiKeyFile;
    QString methodologyFile;
    qint64 timeoutSeconds = 120;
    qint64 maxUserCharsPerBatch = 28000;
    // Kept in the file but never honoured: certificates are always checked.
    // A chat server with a certificate of its own authority is trusted
    // through caFile (a PEM file) instead.
    bool allowInsecureTls = false;
    QString caFile;
    bool streamResponses = true;
    double temperature = 0.2;
    qint64 maxTokens = 0;
    qint64 maxRetries = 1;
    qint64 retryBackoffMs = 1500;
    bool requestJsonResponseFormat = true;
    bool disableThinking = false;
    bool includeAxisNeighbors = true;
    qint64 axisNeighborRadius = 3;
    qint64 maxAxisNeighborsPerTable = 80;

    // Never fails: a non-object gives the defaults, an ill-typed member its default.
    static ControlAiConfig fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const ControlAiConfig &) const = default;
};

// Access to the federal health reference-data service. No built-in key.
struct NsiConfig {
    static constexpr const char *kDefaultBaseUrl = "https://nsi.rosminzdrav.ru";

    QString userKey;
    // The service's HTTPS address (blank: the federal service's own).
    QString baseUrl;
    // A PEM file of further trusted certificate authorities (blank: the
    // system's store), for installations behind an inspecting proxy.
    QString caFile;

    QString resolvedUserKey() const { return userKey.trimmed(); }
    // Trimmed, without a trailing "/".
    QString resolvedBaseUrl() const;

    static NsiConfig fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const NsiConfig &) const = default;
};

// The built-in HTTP server.
struct ServerConfig {
    qint64 port = 17890;
    QString bindHost = QStringLiteral("0.0.0.0");
    QString jwtSecret;
    QString webRoot = QStringLiteral("web");
    QStringList corsAllowedOrigins;
    // The year whose main database holds the server's users, tokens and
    // sessions. Written at the server's first start; the service manager's
    // change of the working year must not move the users with it.
    std::optional<int> usersYear;

    ServerConfig withJwtSecret(const QString &secret) const
    {
        ServerConfig c = *this;
        c.jwtSecret = secret;
        return c;
    }
    ServerConfig withUsersYear(int year) const
    {
        ServerConfig c = *this;
        c.usersYear = year;
        return c;
    }

    static ServerConfig fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const ServerConfig &) const = default;
};

// Remote client mode: the desktop program works through this server.
struct ClientServerConfig {
    QString url;

    bool isConfigured() const { return !url.trimmed().isEmpty(); }

    static ClientServerConfig fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const ClientServerConfig &) const = default;
};

// UI preferences (of the service manager in the settings file, of a user in
// the user settings store).
struct UserUiConfig {
    std::optional<double> worksheetZoom;
    std::optional<bool> worksheetFreezeHeaders;

    bool hasAnyPreference() const { return worksheetZoom.has_value() || worksheetFreezeHeaders.has_value(); }
    // The zoom, 1.0 when unset, clamped to 0.1..4.0.
    double resolvedWorksheetZoom() const;

    // Reads one preferences object; ill-typed members stay unset.
    static UserUiConfig fromJson(const Json &j);
    // Only the set members: worksheetZoom, then worksheetFreezeHeaders.
    Json toJson() const;
    bool operator==(const UserUiConfig &) const = default;
};

// The settings section "userUi": either the preferences themselves, or an
// object of per-user preferences of which "manager" (else the first object)
// is taken.
UserUiConfig parseUserUiDefaults(const Json &value);

// The named arguments of AppRuntimeConfig::copyWith; a member left unset
// keeps the current value.
struct AppRuntimeConfigChanges {
    std::optional<int> year;
    std::optional<QList<DatabaseStorageEntry>> databases;
    std::optional<QString> activeDatabasePath;
    std::optional<qint64> activeSubReportId;
    bool clearActiveSubReportId = false;
    std::optional<ServerConfig> server;
    std::optional<ClientServerConfig> serverClient;
    std::optional<QStringList> recentAppUserLogins;
    std::optional<UserUiConfig> userUi;
};

// The in-memory form of orvanta.config.json.
struct AppRuntimeConfig {
    int year = 0;
    QList<DatabaseStorageEntry> databases; // JSON key "database"
    std::optional<QString> activeDatabasePath;
    std::optional<qint64> activeSubReportId; // none: the annual report
    LogConfig logs;
    ControlAiConfig controlAi;
    NsiConfig nsi;
    ServerConfig server;
    ClientServerConfig serverClient;
    QStringList recentAppUserLogins;
    UserUiConfig userUi;
    QString updateKey;
    // After loading through loadOrCreateAppRuntimeConfig both passwords hold
    // a tagged PBKDF2 hash (crypto::hashSecret), never the clear text; check
    // them with crypto::verifySecret. Empty: not set.
    QString managerPassword;
    QString adminModePassword;

    // Current local year, no storage, every section at its defaults.
    static AppRuntimeConfig defaults();
    // Never fails outside "logs"; a member of "logs" of the wrong type throws.
    static AppRuntimeConfig fromJson(const Json &j, const QString &applicationRoot);
    Json toJson() const;

    AppRuntimeConfig copyWith(const AppRuntimeConfigChanges &changes) const;

    // The active storage: the first whose root equals activeDatabasePath,
    // else the first one. Throws the state error "databases is empty".
    DatabaseStorageEntry resolvedActiveEntry(const QString &applicationRoot) const;

    bool operator==(const AppRuntimeConfig &) const = default;
};

// <applicationRoot>/orvanta.config.json
QString appRuntimeConfigFilePath(const QString &applicationRoot);

// Reads the settings file afresh, creating it with the defaults when missing
// and rewriting it when it is of an older layout or still holds a password in
// clear. Throws on an unreadable file, bad JSON or a non-object root.
AppRuntimeConfig loadOrCreateAppRuntimeConfig(const QString &applicationRoot);

// Writes the whole file atomically (temporary file, flush, rename; mode
// 0600). Saves are serialised within the process. A value without UI
// preferences keeps the preferences the file already holds.
void saveAppRuntimeConfig(const QString &applicationRoot, const AppRuntimeConfig &config);
// The same, but the value's userUi replaces the file's even when it holds no
// preference: for a caller that means to clear them.
void saveAppRuntimeConfigReplacingUserUi(const QString &applicationRoot, const AppRuntimeConfig &config);
