#pragma once

#include "core/database/year_sqlite_databases.h"
#include "server/auth/jwt_service.h"
#include "server/auth/login_throttle.h"
#include "server/auth/refresh_token_service.h"
#include "server/server_runtime_config_holder.h"
#include "server/session/stored_user_cache.h"
#include "server/session/user_database_pool.h"
#include "server/session/user_session_repository.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What a program update received by the server needs of the running
// process. The defaults are the real program's; tests put stand-ins in so
// that no script is started and the test process does not end.
struct ServerProcessHooks {
    // The running program's own version ("1.0.0" when it cannot be read).
    QString programVersion;
    // The executable a program update replaces and starts again.
    QString executablePath;
    // Installs a received program package and starts the script that
    // replaces the program once this process has ended; empty: the update
    // routes' own installer. Throws on failure.
    std::function<void(const QString &executablePath, const QString &fromVersion, const QString &targetVersion,
                       const QByteArray &package)>
        installProgramPackage;
    // Ends the process with the exit code, the log written out first.
    std::function<void(int exitCode)> endProcess;
    // The update server whose published year packs vouch for the content
    // scripts a supervisor sends; empty: the program's own. Tests point it
    // at a server of their own and trust that server's authority.
    QString updateServerRoot;
    QString updateServerCaFile;
    // How long the database work of a supervisor's content scripts may take
    // in one request; zero: the update routes' own bound. Tests shorten it.
    std::chrono::milliseconds contentScriptsTimeLimit{0};
    // The program that runs a supervisor's content scripts in a process of
    // their own, started with its internal argument: the running program
    // itself. Tests, whose program is not it, name the built one.
    QString contentScriptsProgram;
};

// Everything the server shares between requests, built once at start and
// kept until the process ends. Its own year pair holds the users, refresh
// tokens, working sessions and user settings, whatever year callers work on.
class ServerContext {
public:
    // `settings` must already carry a storage and a signing secret.
    ServerContext(QString appRoot, const AppRuntimeConfig &settings, YearSqliteDatabases databases,
                  YearDatabasesOpener opener, int poolSize = UserDatabasePool::kDefaultMaxEntries);
    ~ServerContext();
    ServerContext(const ServerContext &) = delete;
    ServerContext &operator=(const ServerContext &) = delete;

    const QString &appRoot() const { return _appRoot; }
    ServerRuntimeConfigHolder &configHolder() { return _configHolder; }
    const ServerRuntimeConfigHolder &configHolder() const { return _configHolder; }
    // The server section as it stood at start.
    const ServerConfig &serverConfig() const { return _serverConfig; }
    const YearSqliteDatabases &databases() const { return _databases; }
    // A connection for reads of the server's own main database, one per
    // worker thread, so that the reads of concurrent requests (user look-ups
    // above all) never queue on one connection. Writes go to
    // databases().main.
    const std::shared_ptr<LocalDatabase> &mainReader() const;
    // The stored users behind tokens; the users routes drop what they change.
    StoredUserCache &userCache() const { return _userCache; }
    LoginThrottle &loginThrottle() { return *_loginThrottle; }
    // Before serving only.
    void configureLoginThrottle(const LoginThrottle::Limits &limits)
    {
        _loginThrottle = std::make_unique<LoginThrottle>(limits);
    }
    const JwtService &jwt() const { return _jwt; }
    const RefreshTokenService &refreshTokens() const { return _refreshTokens; }
    const UserSessionRepository &userSessions() const { return _userSessions; }
    UserDatabasePool &databasePool() { return _databasePool; }

    bool programUpdateRestartPending() const { return _restartPending.load(); }
    void setProgramUpdateRestartPending(bool pending) { _restartPending.store(pending); }

    ServerProcessHooks processHooks() const;
    // Empty members keep the current ones.
    void setProcessHooks(const ServerProcessHooks &hooks);

    // Saves the settings file, then makes the value current; a failed save
    // leaves the current value as it was and reaches the caller.
    AppRuntimeConfig persistRuntimeConfig(const AppRuntimeConfig &config);
    // The same where the value's UI preferences replace the stored ones even
    // when empty (the service manager's PATCH /user-settings).
    AppRuntimeConfig persistRuntimeConfigWithUserUi(const AppRuntimeConfig &config);

private:
    QString _appRoot;
    ServerRuntimeConfigHolder _configHolder;
    ServerConfig _serverConfig;
    YearSqliteDatabases _databases;
    JwtService _jwt;
    RefreshTokenService _refreshTokens;
    UserSessionRepository _userSessions;
    UserDatabasePool _databasePool;
    const quint64 _id;
    mutable std::mutex _readersMutex;
    mutable std::vector<std::shared_ptr<LocalDatabase>> _readers;
    mutable StoredUserCache _userCache;
    std::unique_ptr<LoginThrottle> _loginThrottle = std::make_unique<LoginThrottle>();
    std::atomic<bool> _restartPending{false};
    mutable std::mutex _hooksMutex;
    ServerProcessHooks _processHooks;
    std::mutex _persistMutex;
};
