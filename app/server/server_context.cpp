#include "server/server_context.h"

#include "core/database/sqlite_local_database_factory.h"

#include <algorithm>
#include <thread>

ServerContext::ServerContext(QString appRoot, const AppRuntimeConfig &settings, YearSqliteDatabases databases,
                             YearDatabasesOpener opener, int poolSize)
    : _appRoot(std::move(appRoot)), _configHolder(settings), _serverConfig(settings.server),
      _databases(std::move(databases)), _jwt(settings.server.jwtSecret.trimmed()),
      _refreshTokens(_databases.main), _userSessions(_databases.main, _configHolder, _appRoot),
      _databasePool(_configHolder, std::move(opener), _userSessions, poolSize)
{
    const QString path = _databases.main ? _databases.main->path() : QString();
    if (!path.isEmpty()) {
        const int count = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
        for (int i = 0; i < count; ++i)
            _readers.push_back(SqliteLocalDatabaseFactory(path).open());
    }
}

const std::shared_ptr<LocalDatabase> &ServerContext::mainReader() const
{
    if (_readers.empty())
        return _databases.main;
    static std::atomic<unsigned> next{0};
    thread_local unsigned slot = next.fetch_add(1);
    return _readers[slot % _readers.size()];
}

AppRuntimeConfig ServerContext::persistRuntimeConfig(const AppRuntimeConfig &config)
{
    // Serialised so that the file and the current value end as the same one.
    std::lock_guard lock(_persistMutex);
    saveAppRuntimeConfig(_appRoot, config);
    // A value without UI preferences leaves the file's preferences as they
    // were; the current value keeps them too, so file and memory agree.
    AppRuntimeConfig stored = config;
    if (!stored.userUi.hasAnyPreference())
        stored.userUi = _configHolder.currentPtr()->userUi;
    _configHolder.setCurrent(stored);
    return stored;
}

AppRuntimeConfig ServerContext::persistRuntimeConfigWithUserUi(const AppRuntimeConfig &config)
{
    std::lock_guard lock(_persistMutex);
    saveAppRuntimeConfigReplacingUserUi(_appRoot, config);
    _configHolder.setCurrent(config);
    return config;
}
