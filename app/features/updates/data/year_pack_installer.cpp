/*
 * Installs one unpacked year pack into a report year, or hands it to the server in remote mode.
 * prepare() completes the manifest, resolves the year's folder and computes the risk to form data;
 * install() takes that same Prepared value, backs the year up and saves a marker when local, then
 * runs installSteps(). Work goes in a fixed order: forms, controls, content SQL, files, versions.
 * A std::exception from any of them returns to install(), which puts the folder back if there is a
 * backup. The methods keep no state of their own: stores and suspensions are reached through the
 * callbacks in _env.
 */
#include "features/updates/data/year_pack_installer.h"

#include "core/database/migrations/schema_migration_chain.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/utils/app_error.h"
#include "features/updates/data/content_sql_migration_runner.h"
#include "features/updates/data/package_meta.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/update_paths.h"
#include "features/updates/data/year_pack_install_marker.h"
#include "features/updates/data/zip_extract_service.h"
#include "shared/services/backup/directory_zip_backup.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QString kPackTag = QStringLiteral("YearPack");
const QString kUpdateTag = QStringLiteral("AppUpdate");

// Trims, and treats blank text as no version at all: " 1.2 " gives "1.2", "  " gives nullopt. The
// fallbacks in enrichFromPackageMeta() rely on this, since a blank string would otherwise hide the
// other source.
std::optional<QString> nonEmptyVersion(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

QString orDash(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("—");
}

QString errorText(const std::exception &e)
{
    // The outer error carries the kind; the inner one's message is enough.
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}

} // namespace

YearPackInstaller::YearPackInstaller(YearPackInstallEnvironment environment) : _env(std::move(environment)) {}

void YearPackInstaller::step(const QString &name) const
{
    // The hook is optional, and calling an empty std::function would throw std::bad_function_call.
    if (_env.stepHook)
        _env.stepHook(name);
}

void YearPackInstaller::log(const QString &line, bool bold) const
{
    if (_env.log)
        _env.log(line, bold);
}

YearManifest YearPackInstaller::enrichFromPackageMeta(const QString &packDirectory, const YearManifest &manifest) const
{
    const std::optional<PackageMeta> meta = PackageMeta::tryReadFromExtractRoot(packDirectory);
    // A pack without a readable meta.json, or with one of another kind, is installed on the
    // manifest alone.
    if (!meta || meta->kind != QLatin1String("year"))
        return manifest;
    YearManifest out = manifest;
    out.forms = YearPersistedVersions::mergeFormVersions(manifest.forms, meta->forms);
    // For controls and indicators meta.json comes first and the manifest only fills a blank: "5"
    // in meta.json over "4" in the manifest gives "5".
    out.controlsVersion = nonEmptyVersion(meta->controlsVersion);
    if (!out.controlsVersion)
        out.controlsVersion = nonEmptyVersion(manifest.controlsVersion);
    out.indicatorsVersion = nonEmptyVersion(meta->indicatorsVersion);
    if (!out.indicatorsVersion)
        out.indicatorsVersion = nonEmptyVersion(manifest.indicatorsVersion);
    // The pack version goes the other way round: the manifest wins and meta.json is the fallback.
    // With both blank, the manifest's value stays as copied.
    if (const auto version = nonEmptyVersion(manifest.version))
        out.version = *version;
    else if (const auto metaVersion = nonEmptyVersion(meta->yearPackVersion))
        out.version = *metaVersion;
    // Only a result without forms and without any changed version falls back to the manifest
    // silently. As soon as one form is listed, the merged copy is logged and returned, even if it
    // equals the manifest.
    if (out.forms.empty() && out.controlsVersion == manifest.controlsVersion
        && out.indicatorsVersion == manifest.indicatorsVersion && out.version == manifest.version)
        return manifest;
    log(QStringLiteral("meta.json: контроли=%1, показатели=%2, форм=%3")
            .arg(orDash(out.controlsVersion), orDash(out.indicatorsVersion))
            .arg(out.forms.size()));
    return out;
}

YearPackInstaller::Prepared YearPackInstaller::prepare(const QString &packDirectory, const YearManifest &manifest) const
{
    Prepared prepared;
    prepared.packDirectory = packDirectory;
    prepared.manifest = enrichFromPackageMeta(packDirectory, manifest);
    // The storage is resolved once and kept in Prepared, so the backup, the imports and the
    // cleared update state all refer to the same root.
    const DatabaseStorageEntry storage = _env.config.resolvedActiveEntry(_env.applicationRoot);
    prepared.storageRoot = normalizeDatabaseStorageRoot(storage.path, _env.applicationRoot);
    prepared.yearDirectory = yearDirectoryPath(prepared.storageRoot, _env.config.year);
    // Locally the folder must exist before the later steps write into it. In remote mode the
    // year's data is on the server and no local folder is made.
    if (!_env.useRemote && !QDir().mkpath(prepared.yearDirectory))
        throw AppError::io(QStringLiteral("Не удалось создать каталог ") + prepared.yearDirectory);

    // The two "with data" lists are only logged here. The wipeRequired list of the same summary
    // later becomes the permission to wipe in installSteps(), so install() must get the summary
    // the user has answered.
    prepared.risk = _env.summarizeFormDataRisk(packDirectory);
    if (!prepared.risk.wipeWithData.isEmpty())
        log(QStringLiteral("Формы с данными — будут затёрты: ") + prepared.risk.wipeWithData.join(QStringLiteral(", ")));
    if (!prepared.risk.migrateWithData.isEmpty())
        log(QStringLiteral("Формы с данными — сдвиг по миграции (возможны ошибки координат): ")
            + prepared.risk.migrateWithData.join(QStringLiteral(", ")));
    return prepared;
}

YearPackInstaller::Result YearPackInstaller::install(const Prepared &prepared) const
{
    std::optional<QString> backupZip;
    // With no backup taken here, backupZip stays empty and a remote failure is passed on without a
    // restore.
    if (_env.useRemote) {
        log(QStringLiteral("Remote: локальный бэкап каталога года пропущен (данные на сервере)"));
    } else {
        // Checked before the marker and the first import, so a missing callback fails while the
        // year is still untouched.
        if (!_env.withYearFilesSuspended)
            throw AppError::state(QStringLiteral("withYearFilesSuspended не задан — нельзя сделать бэкап каталога года"));
        const DirectoryZipBackup backup{BackupPaths(_env.applicationRoot)};
        // The lambda captures by reference and backupZip is read right after the call, so the
        // callback must run its action before it returns.
        _env.withYearFilesSuspended([&](const QString &) {
            backupZip = backup.zipYearDirectory(QStringLiteral("update"), prepared.storageRoot, _env.config.year,
                                                prepared.yearDirectory);
        });
        // An empty result is not an error, but it means there is nothing to restore from if a
        // later step fails.
        if (backupZip)
            log(QStringLiteral("Бэкап каталога года → ") + *backupZip);
        else
            log(QStringLiteral("Бэкап каталога года пропущен (каталог года отсутствует)"));
        // Before the first change: a process that ends from here on leaves
        // the next start what it needs to put the year back.
        YearPackInstallMarker marker;
        marker.storageRoot = prepared.storageRoot;
        marker.year = _env.config.year;
        marker.yearDirectory = prepared.yearDirectory;
        marker.backupZip = backupZip;
        marker.packVersion = prepared.manifest.version;
        marker.startedAtMs = QDateTime::currentMSecsSinceEpoch();
        // Saved after the zip is written because the marker names it. If saving throws, the try
        // below has not been entered and no import has run.
        marker.save(UpdatePaths(_env.applicationRoot));
        step(QStringLiteral("backup"));
    }
    try {
        return installSteps(prepared);
    } catch (const std::exception &e) {
        // Without a backup the bare throw passes the original exception on, with its type and
        // details intact.
        if (!backupZip)
            throw;
        // Nothing of a pack that did not install whole stays in the year.
        const QString failure = errorText(e);
        // If the restore fails too, the marker is left in place for the next start, and the
        // message carries both errors and the path of the zip, so the year can still be recovered
        // by hand.
        try {
            restoreYearFromBackup(*backupZip);
        } catch (const std::exception &restore) {
            AppLogger::instance().error(QStringLiteral("Восстановление каталога года из бэкапа"), kUpdateTag,
                                        errorText(restore));
            throw AppError::state(failure + QStringLiteral("; восстановить каталог года из бэкапа не удалось: ")
                                  + errorText(restore) + QStringLiteral(" (бэкап: ") + *backupZip + QLatin1Char(')'));
        }
        log(QStringLiteral("Каталог года восстановлен из бэкапа ") + *backupZip);
        // The year is already back at this point. A marker that cannot be deleted is only logged,
        // so that it does not replace the failure that caused the rollback.
        try {
            YearPackInstallMarker::remove(UpdatePaths(_env.applicationRoot));
        } catch (const std::exception &marker) {
            AppLogger::instance().warning(errorText(marker), kUpdateTag);
        }
        // The caller gets a new state error here, not the original type: only the text of the
        // first failure survives.
        throw AppError::state(failure + QStringLiteral("; каталог года восстановлен из бэкапа"));
    }
}

void YearPackInstaller::restoreYearFromBackup(const QString &zipPath) const
{
    // Restores into the directory the suspension hands over, with both year databases closed,
    // since their files are among those replaced.
    _env.withYearFilesSuspended(
        [&](const QString &yearDirectory) { restoreYearDirectoryFromBackup(yearDirectory, zipPath); });
}

void YearPackInstaller::writeVersions(const YearPersistedVersions &versions, const Prepared &prepared) const
{
    // Remotely the callback is the only way to record versions, so its absence is an error and its
    // failure is not caught. Locally there is a second way, below.
    if (_env.useRemote) {
        if (!_env.writeYearPackMeta)
            throw AppError::state(QStringLiteral("Нет API-клиента для записи year-pack-meta"));
        _env.writeYearPackMeta(versions);
        return;
    }
    // The open database is tried first. A failure is logged and falls through to writing the
    // database file directly; only a failure of that second attempt reaches the caller.
    if (_env.writeYearPackMeta) {
        try {
            _env.writeYearPackMeta(versions);
            return;
        } catch (const std::exception &e) {
            AppLogger::instance().warning(
                QStringLiteral("Запись year_pack через provider не удалась, пишем по пути файла: ") + errorText(e),
                kUpdateTag);
            AppLogger::instance().debug(exceptionText(e), kUpdateTag);
        }
    }
    if (!_env.withSchemaSuspended)
        throw AppError::state(QStringLiteral("withSchemaSuspended не задан — нельзя записать версии пакета года"));
    _env.withSchemaSuspended([&](const QString &mainDatabasePath) {
        // The suspension may hand over an empty path; the file is then found from the storage root
        // and the year. The content SQL step does the same.
        const QString path = mainDatabasePath.isEmpty()
                                 ? resolvedYearDatabaseFilePath(prepared.storageRoot, _env.config.year)
                                 : mainDatabasePath;
        const std::shared_ptr<LocalDatabase> db =
            SqliteLocalDatabaseFactory(path, SqliteLocalDatabaseFactory::currentVersion, false, &appSchemaMigrationChain())
                .open();
        // Closed on success and on failure alike, while the suspension still holds, so this
        // connection does not outlive it.
        try {
            LocalYearPackMetaStore(*db).write(versions);
        } catch (...) {
            db->close();
            throw;
        }
        db->close();
    });
}

YearPackInstaller::Result YearPackInstaller::installSteps(const Prepared &prepared) const
{
    const YearManifest &manifest = prepared.manifest;
    // Names are compared in upper case because the pack's file names may differ in case from the
    // form names: "f12" in wipeRequired is stored as "F12" and matches the base name of "f12.frs".
    // A form outside the set is imported with wipeConfirmed false.
    QSet<QString> wipeConfirmed;
    for (const QString &form : prepared.risk.wipeRequired)
        wipeConfirmed.insert(form.toUpper());

    _walker.importFormsAndAttachments(
        !_env.useRemote, prepared.packDirectory,
        [&](const QString &form, const QString &cnd) { _env.importCndFile(form, cnd); },
        [&](const QString &frs) {
            _env.importFrsFile(frs, wipeConfirmed.contains(QFileInfo(frs).completeBaseName().toUpper()));
        },
        prepared.yearDirectory);
    step(QStringLiteral("forms"));

    Result result;
    _walker.importControlsDirectory(prepared.packDirectory, [&](const QString &path, bool replaceAll) {
        const YearPackControlsOutcome outcome =
            _env.importControlsFile(path, replaceAll, std::optional<QString>(prepared.yearDirectory));
        // A file-level error stops the whole installation, while rejected rows are merely counted
        // and reported.
        if (outcome.error)
            throw AppError::state(*outcome.error);
        result.controlsInserted += outcome.inserted;
        result.controlsRejected += outcome.rejected;
        // With several controls files the last report path wins; each file's own path is still in
        // its log line.
        if (outcome.mismatchedFilePath && !outcome.mismatchedFilePath->isEmpty())
            result.rejectedReportPath = outcome.mismatchedFilePath;
        const QString file = QFileInfo(path).fileName();
        if (outcome.rejected == 0) {
            const QString line = QStringLiteral("Контроли %1: загружено %2").arg(file).arg(outcome.inserted);
            AppLogger::instance().info(line, kPackTag);
            log(line);
        } else {
            QString line =
                QStringLiteral("Контроли %1: загружено %2, отклонено %3").arg(file).arg(outcome.inserted).arg(outcome.rejected);
            if (outcome.mismatchedFilePath && !outcome.mismatchedFilePath->isEmpty())
                line += QStringLiteral("; отчёт: ") + *outcome.mismatchedFilePath;
            AppLogger::instance().warning(line, kPackTag);
            log(line);
        }
    });
    step(QStringLiteral("controls"));

    const QString migrations = QDir(prepared.packDirectory).filePath(QStringLiteral("migrations"));
    if (_env.useRemote) {
        // A missing upload callback skips this step and is only logged, unlike the missing version
        // writer in writeVersions(). The path is passed on without checking that the folder
        // exists, which the local branch does check.
        if (!_env.uploadContentMigrations) {
            log(QStringLiteral("Remote: контентные SQL пропущены (нет API-колбэка)"));
        } else {
            _env.uploadContentMigrations(migrations);
            log(QStringLiteral("Контентные SQL применены на сервере"));
        }
    } else if (QFileInfo(migrations).isDir()) {
        // Read and checked before the database is closed for them.
        (void)YearPackApplyService::readContentScripts(migrations);
        _env.withSchemaSuspended([&](const QString &mainDatabasePath) {
            const QString path = mainDatabasePath.isEmpty()
                                     ? resolvedYearDatabaseFilePath(prepared.storageRoot, _env.config.year)
                                     : mainDatabasePath;
            ContentSqlMigrationRunner().applyMigrationsDirectory(path, migrations);
        });
    }
    step(QStringLiteral("migrations"));

    if (_env.useRemote) {
        if (!_env.uploadYearFiles) {
            log(QStringLiteral("Remote: копирование year-файлов пропущено (нет API-колбэка)"));
        } else {
            _env.uploadYearFiles(prepared.packDirectory);
            log(QStringLiteral("Печатные формы и .stt показателей загружены на сервер"));
        }
    } else {
        _walker.copyIndicatorSttFiles(prepared.packDirectory, prepared.yearDirectory);
    }
    step(QStringLiteral("files"));

    // The versions last: until here a failure leaves the old ones recorded.
    const std::optional<YearPersistedVersions> installed = _env.readYearPackMeta();
    YearPersistedVersions versions;
    // Controls or indicators versions may be absent here. That is no reset: a YearPackMetaStore
    // keeps its stored value for a blank one.
    versions.packVersion = manifest.version;
    versions.controlsVersion = manifest.controlsVersion;
    versions.indicatorsVersion = manifest.indicatorsVersion;
    // The pack's form versions are laid over the installed ones, so a partial pack does not drop
    // the rest: installed A=3, B=5 with a pack holding B=6 gives A=3, B=6.
    versions.formVersions =
        YearPersistedVersions::mergeFormVersions(installed ? installed->formVersions : FormVersionList{}, manifest.forms);
    writeVersions(versions, prepared);
    result.versions = versions;

    const UpdatePaths paths(_env.applicationRoot);
    PersistedUpdateState state = PersistedUpdateState::load(paths);
    // Cleared only after the database holds the versions, so they are recorded in at least one
    // place throughout. Left in the state file, the old ones could be picked up again by a
    // migrating read.
    state.clearYearVersionsFor(prepared.storageRoot, _env.config.year);
    state.save(paths);
    result.persisted = state;
    // The year is whole with its versions: nothing for a next start to undo.
    if (!_env.useRemote)
        YearPackInstallMarker::remove(paths);
    step(QStringLiteral("versions"));

    // The year is complete by now. An exception escaping from this cleanup would make install()
    // roll back a finished installation, so it is only logged.
    try {
        paths.deleteTempDirectories();
    } catch (const std::exception &e) {
        AppLogger::instance().warning(QStringLiteral("Не удалось удалить временные файлы обновления: ") + errorText(e),
                                      kUpdateTag);
    }
    log(QStringLiteral("Справочники %1 успешно обновлены: %2").arg(_env.config.year).arg(manifest.version), true);
    if (result.controlsRejected > 0) {
        // The total is inserted plus rejected over all files: 20 and 2 from one file, 15 and 1
        // from another, give "3 из 38".
        QString line = QStringLiteral("При импорте контролей отклонено %1 из %2")
                           .arg(result.controlsRejected)
                           .arg(result.controlsInserted + result.controlsRejected);
        if (result.rejectedReportPath)
            line += QStringLiteral(". Отчёт: ") + *result.rejectedReportPath;
        AppLogger::instance().warning(line, kPackTag);
    }
    return result;
}
