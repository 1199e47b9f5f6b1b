/*
 * Brings the server from loaded settings to a bound address, serves until the end and shuts down
 * in order. Preparation first sets up process-wide things such as file permissions, SQLite and the
 * log, then completes the settings, opens the server's own databases and builds the context, the
 * API and the HTTP server on top of each other. Failures travel as exceptions up to the run
 * function, which turns them into an exit code. The instance owns the context and the HTTP server
 * and takes them down in reverse order of dependence.
 */
#include "server_root/server_bootstrap.h"
#include "server_root/api_routes.h"

#include "core/database/sqlite_platform.h"
#include "core/utils/app_error.h"
#include "features/updates/data/legacy_backup_migration.h"
#include "features/updates/data/program_apply_reconciliation.h"
#include "server/auth/opaque_token.h"
#include "shared/services/database/year_database_session_service.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDir>
#include <sys/stat.h>
#include <cstdio>

namespace {

const QString kTag = QStringLiteral("Server");

} // namespace

// Fills three gaps independently: storage, secret and users' year. Each is saved before the next
// is looked at, so a later failure does not undo an earlier step, and a restart finds the saved
// values and skips them.
AppRuntimeConfig ensureServerStorageAndSecret(const QString &applicationRoot, const AppRuntimeConfig &settings)
{
    AppRuntimeConfig config = settings;
    AppLogger &log = AppLogger::instance();

    if (config.databases.isEmpty()) {
        const QString root = normalizeDatabaseStorageRoot(defaultDatabaseStoragePath(applicationRoot), applicationRoot);
        // The directory is made before the settings are saved, so a failure here leaves no saved
        // entry pointing at a missing folder.
        if (!QDir().mkpath(root))
            throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(root));
        AppRuntimeConfigChanges changes;
        changes.databases = QList<DatabaseStorageEntry>{{QStringLiteral("Основная база"), root}};
        changes.activeDatabasePath = root;
        config = config.copyWith(changes);
        saveAppRuntimeConfig(applicationRoot, config);
        log.info(QStringLiteral("Создано хранилище БД по умолчанию: %1").arg(root), kTag);
    }

    // A secret of spaces alone counts as missing. The generated one has to be saved, because
    // tokens signed with it must still verify after a restart.
    if (config.server.jwtSecret.trimmed().isEmpty()) {
        AppRuntimeConfigChanges changes;
        changes.server = config.server.withJwtSecret(generateOpaqueToken() + generateOpaqueToken());
        config = config.copyWith(changes);
        saveAppRuntimeConfig(applicationRoot, config);
        log.warning(QStringLiteral("server.jwtSecret отсутствовал — сгенерирован и сохранён в orvanta.config.json"),
                    kTag);
    }

    // The server's own pair stays where its users are: a later change of the
    // working year by the service manager moves the global year only. An
    // installation from before this key takes the year active now, once.
    if (!config.server.usersYear) {
        AppRuntimeConfigChanges changes;
        changes.server = config.server.withUsersYear(config.year);
        config = config.copyWith(changes);
        saveAppRuntimeConfig(applicationRoot, config);
        log.info(QStringLiteral("server.usersYear = %1: пользователи сервера хранятся в базе этого года")
                     .arg(config.year),
                 kTag);
    }

    // Counted without surrounding spaces: 15 characters bring the warning, 16 do not. The start
    // goes on either way.
    if (config.server.jwtSecret.trimmed().size() < 16)
        log.warning(QStringLiteral("server.jwtSecret короче 16 символов — рекомендуется более длинный секрет."), kTag);
    return config;
}

ServerInstance::ServerInstance(std::unique_ptr<ServerContext> context, std::unique_ptr<OrvantaHttpServer> http,
                               QString host, int port)
    : _context(std::move(context)), _http(std::move(http)), _host(std::move(host)), _port(port)
{
}

ServerInstance::~ServerInstance()
{
    // The HTTP server goes first: no request may outlive the context.
    _http.reset();
    // Goes before the flush, so that lines logged while the context is torn down are written too.
    _context.reset();
    // A clean stop leaves every request line it answered in the file.
    AppLogger::instance().flush();
}

// The order matters: the umask comes before any file is created (077 turns a requested 0666 into
// 0600), and the log is set up before the steps that report to it.
std::unique_ptr<ServerInstance> prepareServer(const QString &applicationRoot, const AppRuntimeConfig &settings,
                                              const ServerStartOptions &options)
{
    // Databases, the log and everything else the server creates hold the
    // users' password hashes and the figures: private to the account.
    ::umask(077);
    initSqliteForPlatform();
    AppLogger::instance().init(settings.logs, applicationRoot);
    // Every request logs a line; its threads must not wait for the disk.
    AppLogger::instance().startWriterThread();

    // What an earlier program update left, then old backup folders into zips.
    const ProgramApplyStartupResult apply = reconcileProgramApplyOnStartup(applicationRoot);
    if (apply.message)
        AppLogger::instance().info(*apply.message, QStringLiteral("Server"));
    if (const auto summary = migrateLegacyBackups(applicationRoot).summaryMessage())
        AppLogger::instance().info(*summary, QStringLiteral("Server"));

    // From here on the completed settings count, not the ones passed in, which may lack the
    // storage, the secret or the users' year.
    const AppRuntimeConfig config = ensureServerStorageAndSecret(applicationRoot, settings);

    auto sessions = std::make_shared<YearDatabaseSessionService>(applicationRoot);
    AppRuntimeConfigChanges ownPair;
    // The dereference relies on the step above having set the year. With a global year of 2026 and
    // a users' year of 2025, the own pair opens 2025, while the context still receives the
    // settings with 2026.
    ownPair.year = *config.server.usersYear;
    ownPair.clearActiveSubReportId = true;
    YearSqliteDatabases own = sessions->openYearDatabasesForConfig(config.copyWith(ownPair));
    // Must run before the pair is moved into the context below.
    if (RefreshTokenService(own.main).revokeServiceManagerIfSecretChanged(config.managerPassword))
        AppLogger::instance().info(
            QStringLiteral("Пароль manager изменился: refresh-токены manager отозваны"), kTag);
    // The opener captures the session service by shared pointer, which keeps it alive as long as
    // the context may open further pairs.
    auto context = std::make_unique<ServerContext>(
        applicationRoot, config, std::move(own),
        [sessions](const AppRuntimeConfig &working) { return sessions->openYearDatabasesForConfig(working); },
        options.poolSize);

    context->configureLoginThrottle(options.loginLimits);
    // The handler is built on a reference to the context. Moving the unique_ptr later does not
    // move the object, so the reference holds until the instance destroys the context, after the
    // HTTP server.
    auto api = createApiHandler(*context);

    const auto webDirectory = resolveServerWebRootDirectory(applicationRoot, config.server.webRoot);
    if (webDirectory) {
        AppLogger::instance().info(QStringLiteral("Статика web: %1").arg(*webDirectory), kTag);
    } else {
        // Rebuilt only for the message: a relative "web" is shown under the application root, an
        // absolute path as it stands. A missing directory does not stop the start.
        const QString first = QDir::cleanPath(QDir::isAbsolutePath(config.server.webRoot)
                                                  ? config.server.webRoot
                                                  : QDir(applicationRoot).filePath(config.server.webRoot));
        AppLogger::instance().info(
            QStringLiteral("Каталог web не найден (%1, build/web), только API и заглушка /").arg(first), kTag);
    }

    auto http = std::make_unique<OrvantaHttpServer>(std::move(api), webDirectory, options.http);
    const QString host = options.bindHost.value_or(config.server.bindHost);
    // The port returned by bind is kept instead of the requested one, since a request for port 0
    // leaves the choice to the system.
    const int port = http->bind(host, options.port.value_or(int(config.server.port)));
    return std::make_unique<ServerInstance>(std::move(context), std::move(http), host, port);
}

int runServerApp(const QString &applicationRoot, const AppRuntimeConfig &settings)
{
    // Declared outside the try so that the server outlives it and can listen below.
    std::unique_ptr<ServerInstance> server;
    try {
        server = prepareServer(applicationRoot, settings);
    } catch (const std::exception &e) {
        const QString text = exceptionText(e);
        AppLogger::instance().error(QStringLiteral("Не удалось запустить сервер"), kTag, text);
        // Also printed to stderr, because the failure may have come before the log was set up.
        std::fprintf(stderr, "Не удалось запустить сервер: %s\n", text.toUtf8().constData());
        AppLogger::instance().flush();
        return 1;
    }
    AppLogger::instance().info(QStringLiteral("Сервер запущен: http://%1:%2 (JWT access 30 мин, refresh 180 дн.)")
                                   .arg(server->host())
                                   .arg(server->port()),
                               kTag);
    // Serving blocks here; a false result means it ended by failure and gives exit code 1, a
    // normal end gives 0.
    if (!server->listen()) {
        AppLogger::instance().error(QStringLiteral("Сервер перестал принимать соединения"), kTag);
        AppLogger::instance().flush();
        return 1;
    }
    AppLogger::instance().flush();
    return 0;
}
