#include "server/server_context.h"

#include "core/constants/app_version.h"
#include "core/database/sqlite_local_database_factory.h"
#include "shared/services/logging/app_logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <unordered_map>

namespace {
std::atomic<quint64> g_contexts{0};
}

ServerContext::ServerContext(QString appRoot, const AppRuntimeConfig &settings, YearSqliteDatabases databases,
                             YearDatabasesOpener opener, int poolSize)
    : _appRoot(std::move(appRoot)), _configHolder(settings), _serverConfig(settings.server),
      _databases(std::move(databases)), _jwt(settings.server.jwtSecret.trimmed()),
      _refreshTokens(_databases.main), _userSessions(_databases.main, _configHolder, _appRoot),
      _databasePool(_configHolder, std::move(opener), _userSessions, poolSize), _id(++g_contexts)
{
    _userSessions.setReader([this]() -> LocalDatabase & { return *mainReader(); });
    _processHooks.programVersion = QStringLiteral(ORVANTA_VERSION).trimmed();
    if (_processHooks.programVersion.isEmpty())
        _processHooks.programVersion = QStringLiteral("1.0.0");
    if (QCoreApplication::instance())
        _processHooks.executablePath = QCoreApplication::applicationFilePath();
    _processHooks.contentScriptsProgram = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    _processHooks.endProcess = [](int exitCode) {
        AppLogger::instance().flush();
        // Not exit(): the HTTP workers still run, and static destructors
        // under them would crash the process instead of ending it.
        ::_exit(exitCode);
    };
}

ServerProcessHooks ServerContext::processHooks() const
{
    std::lock_guard lock(_hooksMutex);
    return _processHooks;
}

void ServerContext::setProcessHooks(const ServerProcessHooks &hooks)
{
    std::lock_guard lock(_hooksMutex);
    if (!hooks.programVersion.isEmpty())
        _processHooks.programVersion = hooks.programVersion;
    if (!hooks.executablePath.isEmpty())
        _processHooks.executablePath = hooks.executablePath;
    if (hooks.installProgramPackage)
        _processHooks.installProgramPackage = hooks.installProgramPackage;
    if (hooks.endProcess)
        _processHooks.endProcess = hooks.endProcess;
    if (!hooks.updateServerRoot.isEmpty())
        _processHooks.updateServerRoot = hooks.updateServerRoot;
    if (!hooks.updateServerCaFile.isEmpty())
        _processHooks.updateServerCaFile = hooks.updateServerCaFile;
    if (hooks.contentScriptsTimeLimit.count() > 0)
        _processHooks.contentScriptsTimeLimit = hooks.contentScriptsTimeLimit;
    if (!hooks.contentScriptsProgram.isEmpty())
        _processHooks.contentScriptsProgram = hooks.contentScriptsProgram;
}

ServerContext::~ServerContext()
{
    std::lock_guard lock(_readersMutex);
    for (const auto &reader : _readers) {
        try {
            reader->close();
        } catch (...) {
            // A reader that will not close is left to the process's end.
        }
    }
}

const std::shared_ptr<LocalDatabase> &ServerContext::mainReader() const
{
    // Keyed by the context's number, not its address: a later context may
    // live where an ended one did.
    thread_local std::unordered_map<quint64, std::shared_ptr<LocalDatabase>> mine;
    auto &reader = mine[_id];
    if (reader)
        return reader;
    const QString path = _databases.main ? _databases.main->path() : QString();
    if (path.isEmpty()) {
        reader = _databases.main;
        return reader;
    }
    reader = SqliteLocalDatabaseFactory(path).open();
    std::lock_guard lock(_readersMutex);
    _readers.push_back(reader);
    return reader;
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
