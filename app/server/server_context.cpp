#include "server/server_context.h"

ServerContext::ServerContext(QString appRoot, const AppRuntimeConfig &settings, YearSqliteDatabases databases,
                             YearDatabasesOpener opener, int poolSize)
    : _appRoot(std::move(appRoot)), _configHolder(settings), _serverConfig(settings.server),
      _databases(std::move(databases)), _jwt(settings.server.jwtSecret.trimmed()),
      _refreshTokens(_databases.main), _userSessions(_databases.main, _configHolder, _appRoot),
      _databasePool(_configHolder, std::move(opener), _userSessions, poolSize)
{
}

AppRuntimeConfig ServerContext::persistRuntimeConfig(const AppRuntimeConfig &config)
{
    // Serialised so that the file and the current value end as the same one.
    std::lock_guard lock(_persistMutex);
    saveAppRuntimeConfig(_appRoot, config);
    _configHolder.setCurrent(config);
    return config;
}
