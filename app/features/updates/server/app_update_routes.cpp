#include "features/updates/server/app_update_routes.h"

#include "core/constants/app_version.h"
#include "core/utils/app_error.h"
#include "features/updates/data/content_sql_migration_runner.h"
#include "features/updates/data/distributed_program_package.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/program_package_applier.h"
#include "features/updates/data/update_manifests.h"
#include "features/updates/data/update_paths.h"
#include "features/updates/data/updates_wire.h"
#include "features/updates/data/year_files_writer.h"
#include "features/updates/server/content_scripts_process.h"
#include "server/http/api_request.h"
#include "server/http/api_request_context.h"
#include "server/http/json_http.h"
#include "server/server_context.h"
#include "server/server_repository_factory.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

const QString kTag = QStringLiteral("AppUpdate");
constexpr auto kProcessEndDelay = std::chrono::milliseconds(600);
// The toolkit refuses bodies beyond 16 times the server's default; a
// program package must fit below that.
constexpr size_t kProgramPackageLimit = 256u * 1024 * 1024;
constexpr size_t kYearPartsLimit = 64u * 1024 * 1024;
// The year's main database holds the server's users as well: while a
// supervisor's scripts write, a login waits for them, up to the busy
// timeout of 8 s. Cut off well before that (their process killed half a
// second after this at the latest), they keep logins going.
constexpr std::chrono::milliseconds kSupervisorScriptsTimeLimit = std::chrono::seconds(5);

// Versions go into header values and file names: printable, without quotes.
bool isHeaderSafe(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return false;
    return true;
}

QString callerYearDirectory(const ServerContext &context, const ApiRequest &request)
{
    const AppRuntimeConfig &config = request.api().config;
    const DatabaseStorageEntry storage = config.resolvedActiveEntry(context.appRoot());
    return yearDirectoryPath(normalizeDatabaseStorageRoot(storage.path, context.appRoot()), config.year);
}

ApiResponse programStatus(const UpdatePaths &paths, const ServerContext &context)
{
    const DistributedProgramPackage package(paths);
    ProgramUpdateStatus status;
    status.appVersion = context.processHooks().programVersion;
    status.packagedVersion = package.version();
    status.packageAvailable = package.exists() && status.packagedVersion && !status.packagedVersion->isEmpty();
    status.schemaVersion = ORVANTA_SCHEMA_VERSION;
    return jsonResponse(updates_wire::programStatusToJson(status));
}

ApiResponse programPackage(const UpdatePaths &paths)
{
    const DistributedProgramPackage package(paths);
    if (!package.exists())
        throw AppError::notFound(QStringLiteral("Пакет программы на сервере ещё не опубликован"));
    QString version = package.version().value_or(QString());
    if (!isHeaderSafe(version))
        version.clear();
    const QByteArray bytes = package.readBytes();
    ApiResponse r;
    r.body.assign(bytes.constData(), size_t(bytes.size()));
    r.contentType = "application/zip";
    r.setHeader("Content-Disposition", "attachment; filename=\"orvanta-" + version.toStdString() + ".zip\"");
    if (!version.isEmpty())
        r.setHeader(updates_wire::kProgramVersionHeader, version.toStdString());
    return r;
}

// The real installation: the applier publishes the package, stages it,
// backs the program up and starts the apply script with "-serv".
void installWithApplier(const UpdatePaths &paths, const QString &executablePath, const QString &from,
                        const QString &target, const QByteArray &package)
{
    ProgramPackageApplier(paths).applyBytesAndScheduleRestart(executablePath, from, target, package);
}

ApiResponse applyProgram(ServerContext &context, const UpdatePaths &paths, ApiRequest &request)
{
    if (!request.jwtClaims().isServiceManager)
        throw AppError::forbidden(QStringLiteral("Обновление программы на сервере доступно только manager"));
    const QString target = QString::fromStdString(request.header(updates_wire::kProgramVersionHeader)).trimmed();
    if (target.isEmpty())
        throw formatFailure(QStringLiteral("Заголовок X-Orvanta-Program-Version обязателен"));
    // The version names the package's files and folders.
    try {
        if (!isHeaderSafe(target))
            throw AppError::invalidArgument(QStringLiteral("version"), QStringLiteral("недопустимые символы"), target);
        UpdatePaths::requireSingleFileName(target);
    } catch (const AppError &) {
        throw formatFailure(QStringLiteral("Недопустимая версия пакета: ") + target);
    }
    const std::string &body = request.body();
    if (body.empty())
        throw formatFailure(QStringLiteral("Пустое тело: ожидался zip программы"));
    const QByteArray package(body.data(), qsizetype(body.size()));

    context.setProgramUpdateRestartPending(true);
    try {
        const ServerProcessHooks hooks = context.processHooks();
        const QString from = hooks.programVersion.isEmpty() ? QStringLiteral("unknown") : hooks.programVersion;
        if (hooks.installProgramPackage)
            hooks.installProgramPackage(hooks.executablePath, from, target, package);
        else
            installWithApplier(paths, hooks.executablePath, from, target, package);
        AppLogger::instance().info(QStringLiteral("Сервер запланировал обновление программы %1 → %2; pid=%3 log=%4")
                                       .arg(from, target)
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(paths.lastApplyLogPath()),
                                   kTag);
        // The answer must reach the client before the process is gone; the
        // script waits for that end to replace the program.
        std::thread([end = hooks.endProcess] {
            std::this_thread::sleep_for(kProcessEndDelay);
            if (end)
                end(0);
        }).detach();
        return jsonResponse(updates_wire::programApplyAnswer(from, target));
    } catch (const std::exception &e) {
        // The gate opens again before the answer, which the handler gives.
        context.setProgramUpdateRestartPending(false);
        if (!isFormatFailure(e))
            AppLogger::instance().error(QStringLiteral("program/apply"), kTag, failureFullText(e));
        throw;
    }
}

ApiResponse contentMigrations(const ServerContext &context, ApiRequest &request)
{
    std::vector<ContentSqlMigrationRunner::Script> scripts =
        updates_wire::contentMigrationsFromBody(*readBodyValue(request));
    // The scripts run confined to the caller's year main database (no other
    // file, no connection setting); nothing is fetched from anywhere else. A
    // supervisor's reach no further than the year's content: his own rights,
    // the other users and the bookkeeping of versions stay out of it, so a
    // script cannot widen what the server lets him do. His scripts run in a
    // process of their own, which is killed once their time is up and whose
    // memory is bounded: no single call of theirs holds the year's database
    // or the server's memory beyond that. The service manager's run here,
    // as sent.
    const bool manager = request.jwtClaims().isServiceManager;
    try {
        QStringList applied;
        if (manager) {
            applied = ContentSqlMigrationRunner().applyScripts(*ServerRepositoryFactory::callerDatabases(request).main,
                                                               std::move(scripts),
                                                               ContentSqlMigrationRunner::Reach::wholeDatabase);
        } else {
            // The process opens the file itself: the caller's other requests
            // need not wait for it to use his connections.
            const QString path = request.api().readDatabases().main->path();
            request.api().releaseDatabases();
            const ServerProcessHooks hooks = context.processHooks();
            ContentScriptsJob job;
            job.databasePath = path;
            job.reach = ContentSqlMigrationRunner::Reach::contentTables;
            job.timeLimit = hooks.contentScriptsTimeLimit.count() > 0 ? hooks.contentScriptsTimeLimit
                                                                       : kSupervisorScriptsTimeLimit;
            job.scripts = std::move(scripts);
            applied = ContentScriptsProcess::run(hooks.contentScriptsProgram, std::move(job));
        }
        return jsonResponse(updates_wire::appliedAnswer(applied));
    } catch (const AppError &e) {
        // The answer names the script and the reason; the statement the
        // database refused is kept here (the handler logs what it answers
        // with 409 or 500 itself).
        const bool refused = e.kind() == AppError::Kind::InvalidArgument || e.kind() == AppError::Kind::Forbidden;
        if (refused && !e.detail().isEmpty())
            AppLogger::instance().warning(QStringLiteral("Скрипты содержимого не применены: ") + e.fullText()
                                              + QLatin1Char('\n') + e.detail(),
                                          kTag);
        throw;
    }
}

ApiResponse yearFiles(const ServerContext &context, ApiRequest &request)
{
    // The whole body is read and checked before the first file is written.
    std::vector<YearFileUpload> uploads;
    updates_wire::readYearFilesBody(*readBodyValue(request), size_t(YearFilesWriter::kMaxFiles),
                                    [&](const QString &relativePath, const QString &content) {
        if (!YearFilesWriter::isAcceptedRelativePath(relativePath))
            throw formatFailure(QStringLiteral("Invalid relativePath: ") + relativePath);
        const auto decoded = QByteArray::fromBase64Encoding(content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            throw formatFailure(QStringLiteral("contentBase64: не Base64: ") + relativePath);
        uploads.push_back({relativePath, decoded.decoded});
    });
    const int written = YearFilesWriter(callerYearDirectory(context, request)).writeAll(uploads);
    return jsonResponse(updates_wire::writtenAnswer(written));
}

ApiResponse readYearPackMeta(ApiRequest &request)
{
    LocalYearPackMetaStore store(*ServerRepositoryFactory::callerDatabases(request).main);
    const std::optional<YearPersistedVersions> versions = store.read();
    return jsonResponse(updates_wire::storedYearVersionsAnswer(versions));
}

ApiResponse writeYearPackMeta(ApiRequest &request)
{
    const YearPersistedVersions versions = updates_wire::yearVersionsFromJson(*readBodyValue(request));
    if (!versions.packVersion || versions.packVersion->trimmed().isEmpty())
        throw formatFailure(QStringLiteral("packVersion is required"));
    LocalYearPackMetaStore(*ServerRepositoryFactory::callerDatabases(request).main).write(versions);
    return jsonResponse(updates_wire::okAnswer());
}

} // namespace

ApiRouter createAppUpdateRouter(ServerContext &context)
{
    ApiRouter router;
    ServerContext *ctx = &context;
    const auto paths = std::make_shared<const UpdatePaths>(context.appRoot());

    router.get(updates_wire::kProgramStatusPath, RouteGuard::token, [ctx, paths](ApiRequest &) {
        return programStatus(*paths, *ctx);
    });
    router.get(updates_wire::kProgramPackagePath, RouteGuard::token, [paths](ApiRequest &) {
        return programPackage(*paths);
    });
    router
        .post(updates_wire::kProgramApplyPath, RouteGuard::supervisor,
              [ctx, paths](ApiRequest &request) { return applyProgram(*ctx, *paths, request); })
        .withBodyLimit(kProgramPackageLimit);
    router
        .post(updates_wire::kContentMigrationsPath, RouteGuard::supervisor,
              [&context](ApiRequest &request) { return contentMigrations(context, request); })
        .withBodyLimit(kYearPartsLimit);
    router
        .post(updates_wire::kYearFilesPath, RouteGuard::supervisor,
              [ctx](ApiRequest &request) { return yearFiles(*ctx, request); })
        .withBodyLimit(kYearPartsLimit);
    router.get(updates_wire::kYearPackMetaPath, RouteGuard::token,
               [](ApiRequest &request) { return readYearPackMeta(request); });
    router.put(updates_wire::kYearPackMetaPath, RouteGuard::supervisor,
               [](ApiRequest &request) { return writeYearPackMeta(request); });
    return router;
}
