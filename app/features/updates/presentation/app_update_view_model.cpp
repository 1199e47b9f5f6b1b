/*
 * Checks for published program versions and year packs, downloads or opens their archives and
 * starts the installation. The longer work runs as jobs through runThen on copied inputs, and the
 * continuations publish changed copies of _state, one for each visible step. bootstrap() loads the
 * saved state first and then starts the check, whose texts use the build label set there. Online
 * and local archives meet again in installProgramPackage() for the program and in
 * applyYearPackFromDirectory() for a year pack, which prepares, asks for consent when the risk
 * calls for it, and then installs. The shared _closed flag silences publishing after close().
 */
#include "features/updates/presentation/app_update_view_model.h"

#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "features/updates/data/update_paths.h"
#include "features/updates/data/year_pack_install_marker.h"
#include "features/updates/data/zip_extract_service.h"
#include "features/updates/domain/update_versions.h"
#include "shared/services/logging/app_logger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <future>

namespace {

const QString kTag = QStringLiteral("AppUpdate");

// An absent version and one of nothing but spaces both come out as an empty string, which
// yearDetails() shows as "не установлен".
QString trimmedOrEmpty(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// Holds either a manifest with an empty error, or no manifest and the error text. A 404 fills
// error as well as notFound, so a caller that words the 404 differently has to test notFound
// before it shows the error.
template <typename Manifest>
struct Fetched {
    std::optional<Manifest> manifest;
    QString error;
    bool notFound = false;
};

// One manifest or its failure; the failure also goes to the log file.
template <typename Manifest>
Fetched<Manifest> tryFetch(const QString &label, const std::function<Manifest()> &fetch)
{
    Fetched<Manifest> out;
    try {
        // An unset fetch is reported from inside the try, so it ends up in the result as an
        // ordinary failure and the other manifest of the same check is still used.
        if (!fetch)
            throw AppError::state(QStringLiteral("сервер обновлений не настроен"));
        out.manifest = fetch();
    } catch (const UpdateManifestHttpException &e) {
        // This type has its own handler because it carries the HTTP status. A 404 means that
        // nothing is published, so it goes to the log file as information and not as an error.
        out.error = e.text();
        out.notFound = e.statusCode() == 404;
        if (out.notFound)
            AppLogger::instance().info(label + QStringLiteral(": не найдено"), kTag);
        else
            AppLogger::instance().error(label, kTag, out.error);
    } catch (const std::exception &e) {
        out.error = exceptionText(e);
        // The screen shows the message; the log also keeps what the
        // transport itself said.
        const auto *app = dynamic_cast<const AppError *>(&e);
        AppLogger::instance().error(label, kTag,
                                    app && !app->detail().isEmpty() ? out.error + QLatin1Char('\n') + app->detail() : out.error);
    }
    return out;
}

// All that one check brings back from its job. An empty installed means that the pack versions
// could not be read or are not there; serverBehind stays false when the server was not asked, gave
// no version or failed to answer, so false alone does not prove that the server is up to date.
struct CheckResult {
    Fetched<BinManifest> bin;
    Fetched<YearManifest> year;
    std::optional<YearPersistedVersions> installed;
    bool serverBehind = false;
    std::optional<QString> serverVersion;
};

QStringList programDetails(const BinManifest &m, const QString &running, const QString &label)
{
    // The label already contains the version: running 2.1.0 with build number 45 gives "Текущая
    // версия: 2.1.0 (сборка 2.1.0+45)". Both values go into one arg() call, so a percent sign in
    // the first is not taken for a place marker of the second.
    QStringList lines{QStringLiteral("Обновление программы: ") + m.version,
                      QStringLiteral("Текущая версия: %1 (сборка %2)").arg(running, label)};
    if (m.minSupportedVersion)
        lines << QStringLiteral("Минимальная поддерживаемая: ") + *m.minSupportedVersion;
    if (m.releaseNotes && !m.releaseNotes->trimmed().isEmpty())
        lines << QStringLiteral("Описание: ") + m.releaseNotes->trimmed();
    return lines;
}

QStringList yearDetails(const YearManifest &m, int year, const QString &local)
{
    QStringList lines{QStringLiteral("Обновление справочников %1: %2").arg(year).arg(m.version),
                      QStringLiteral("Локальный пакет: ") + (local.isEmpty() ? QStringLiteral("не установлен") : local)};
    if (m.controlsVersion)
        lines << QStringLiteral("Контроли: ") + *m.controlsVersion;
    if (!m.forms.empty()) {
        QStringList forms;
        // Keeps the order of the manifest's list: the pairs (A, 1.2) and (B, 1.0) give "Формы: A
        // 1.2, B 1.0".
        for (const auto &[form, version] : m.forms)
            forms << form + QLatin1Char(' ') + version;
        lines << QStringLiteral("Формы: ") + forms.join(QStringLiteral(", "));
    }
    if (m.indicatorsVersion)
        lines << QStringLiteral("Показатели: ") + *m.indicatorsVersion;
    if (m.releaseNotes && !m.releaseNotes->trimmed().isEmpty())
        lines << QStringLiteral("Описание: ") + m.releaseNotes->trimmed();
    return lines;
}

QString errorOf(const std::exception &e)
{
    return exceptionText(e);
}

// Removes a folder when present and makes it anew, empty.
void recreateDirectory(const QString &path)
{
    // The old content goes first so that files of an earlier extraction can't mix with the new
    // pack. A folder that can't be emptied stops the installation with an error instead of being
    // reused.
    if (QFileInfo::exists(path) && !QDir(path).removeRecursively())
        throw AppError::io(QStringLiteral("Не удалось очистить каталог ") + path);
    if (!QDir().mkpath(path))
        throw AppError::io(QStringLiteral("Не удалось создать каталог ") + path);
}

} // namespace

// The year pack installer has its own environment with the same root, config and mode. They are
// overwritten here from the top-level inputs so that the two can't disagree, and this must happen
// before bootstrap(), since the check that follows it copies _inputs.
AppUpdateViewModel::AppUpdateViewModel(AppUpdateInputs inputs, QObject *parent)
    : QObject(parent), _inputs(std::move(inputs))
{
    _state.applicationRootLabel = _inputs.applicationRoot;
    _inputs.yearPack.applicationRoot = _inputs.applicationRoot;
    _inputs.yearPack.config = _inputs.config;
    _inputs.yearPack.useRemote = _inputs.useRemote;
    bootstrap();
}

// Jobs hold their own copy of the _closed pointer, so one that outlives this object can still read
// the flag and see that its result is no longer wanted.
AppUpdateViewModel::~AppUpdateViewModel()
{
    _closed->store(true);
}

// Stops publishing while the object itself may live on. It cancels nothing: a download or
// installation already started runs on, and only its lines and state changes are dropped.
void AppUpdateViewModel::close()
{
    _closed->store(true);
}

// The one place where _state is replaced after construction. An equal state emits nothing, so
// stateChanged means a real difference. Callers copy _state, change the copy and pass it in; a
// copy held across another publish would undo what that one stored.
void AppUpdateViewModel::publish(AppUpdateUiState next)
{
    if (_closed->load() || next == _state)
        return;
    _state = std::move(next);
    emit stateChanged();
}

// The line and the optional phase travel in one publish, so the view never gets the new line with
// the old phase. Without a phase the current one is kept: a plain line during a job leaves the
// screen busy.
void AppUpdateViewModel::log(const QString &line, bool bold, std::optional<AppUpdatePhase> phase)
{
    if (_closed->load())
        return;
    AppUpdateUiState next = _state;
    next.logLines.append(bold ? QStringLiteral("**") + line + QStringLiteral("**") : line);
    // The oldest lines are dropped first, which keeps the list within kMaxLogLines however long a
    // job talks.
    while (next.logLines.size() > kMaxLogLines)
        next.logLines.removeFirst();
    if (phase)
        next.phase = *phase;
    publish(std::move(next));
}

// The log file gets the error even after close(), because only the second call depends on _closed.
// The error phase set here also ends the busy phase of the action that failed.
void AppUpdateViewModel::fail(const QString &fileLogLine, const QString &error)
{
    AppLogger::instance().error(fileLogLine, kTag, error);
    log(error, false, AppUpdatePhase::error);
}

// Gives jobs a way to write to the screen's log without touching this object from their own
// thread. Each call only queues the line; log() itself runs later in the thread of the application
// object.
std::function<void(const QString &, bool)> AppUpdateViewModel::workerLog()
{
    QPointer<AppUpdateViewModel> self(this);
    return [self](const QString &line, bool bold) {
        // The event is posted to qApp and not to this object, which may be gone by then. The
        // guarded pointer is tested inside the queued call, at the moment of use, so a line that
        // arrives too late is dropped.
        QMetaObject::invokeMethod(
            qApp ? static_cast<QObject *>(qApp) : nullptr,
            [self, line, bold] {
                if (self)
                    self->log(line, bold);
            },
            Qt::QueuedConnection);
    };
}

// The job works on a copy of the root path and never reads this object. If loading fails, the
// check for updates is not started and the screen ends in the error phase.
void AppUpdateViewModel::bootstrap()
{
    const QString root = _inputs.applicationRoot;
    struct Loaded {
        PersistedUpdateState persisted;
        std::optional<QString> installNotice;
    };
    orvanta::async::runThen(
        this,
        [root] {
            const UpdatePaths paths(root);
            return Loaded{PersistedUpdateState::load(paths), takeYearPackInstallNotice(paths)};
        },
        [this](Loaded loaded) {
            if (_closed->load())
                return;
            AppUpdateUiState next = _state;
            next.buildVersionLabel = _inputs.programVersion + QLatin1Char('+') + _inputs.programBuildNumber;
            next.persisted = std::move(loaded.persisted);
            // Published before the check begins, since that check reads buildVersionLabel from
            // _state for the program details; with version 2.1.0 and build 45 the label is
            // "2.1.0+45".
            publish(std::move(next));
            // What the start found of an installation cut short, told once.
            if (loaded.installNotice)
                log(*loaded.installNotice, true);
            refreshAvailableUpdates();
        },
        [this](const QString &error) { fail(QStringLiteral("AppUpdate bootstrap"), error); });
}

// Also starts each check anew from the server and the local stores. Failures of single sources are
// caught inside the job, so one that can't be reached does not hide what the others returned.
void AppUpdateViewModel::refreshAvailableUpdates()
{
    log(QStringLiteral("Проверка обновлений…"), false, AppUpdatePhase::busy);
    const AppUpdateInputs inputs = _inputs;
    const auto closed = _closed;
    orvanta::async::runThen(
        this,
        [inputs, closed] {
            CheckResult r;
            const int year = inputs.config.year;
            // The year manifest is fetched beside the program manifest, so the wait is about that
            // of the slower one. The lambda refers to locals of this job by reference; that holds
            // because get() is called before they go away, and the future of std::async waits in
            // its destructor if the job leaves earlier.
            auto yearFetch = std::async(std::launch::async, [&] {
                // The wrapper is made only when there is a function to wrap. A wrapper around an
                // unset function would itself look set and get past the test in tryFetch(), which
                // gives the proper message.
                return tryFetch<YearManifest>(QStringLiteral("checkYearManifest"),
                                              inputs.fetchYearManifest ? std::function<YearManifest()>([&] {
                                                  return inputs.fetchYearManifest(year);
                                              })
                                                                       : std::function<YearManifest()>());
            });
            r.bin = tryFetch<BinManifest>(QStringLiteral("checkBinManifest"), inputs.fetchBinManifest);
            r.year = yearFetch.get();
            // Both requests are over by now; a closed screen needs neither the local versions nor
            // the server's status, so those reads are skipped.
            if (closed->load())
                return r;
            // A failed read is only a warning: installed stays empty and the check goes on as if
            // no pack were known, with an empty local version.
            try {
                if (inputs.yearPack.readYearPackMeta)
                    r.installed = inputs.yearPack.readYearPackMeta();
            } catch (const std::exception &e) {
                AppLogger::instance().warning(
                    (inputs.useRemote ? QStringLiteral("year-pack-meta GET: ") : QStringLiteral("Чтение year_pack из main.db: "))
                        + errorOf(e),
                    kTag);
            }
            if (inputs.useRemote && inputs.serverProgramStatus) {
                try {
                    const QString server = inputs.serverProgramStatus().appVersion.trimmed();
                    if (!server.isEmpty()) {
                        // The arguments are turned round compared with the update checks below:
                        // here this computer's program is the candidate and the server's version
                        // is what it is measured against. With 2.1.0 here and 2.0.0 there, the
                        // server is behind.
                        r.serverBehind = isPublishedVersionNewer(inputs.programVersion, server);
                        r.serverVersion = server;
                    }
                } catch (const std::exception &e) {
                    AppLogger::instance().warning(QStringLiteral("status сервера для сравнения версий: ") + errorOf(e), kTag);
                }
            }
            return r;
        },
        [this](CheckResult r) {
            if (_closed->load())
                return;
            const QString running = _inputs.programVersion;
            const int year = _inputs.config.year;
            const QString localPack = r.installed ? trimmedOrEmpty(r.installed->packVersion) : QString();
            if (r.bin.manifest) {
                log(QStringLiteral("Версия на сервере (программа): ") + r.bin.manifest->version);
                if (r.bin.manifest->minSupportedVersion)
                    log(QStringLiteral("minSupportedVersion: ") + *r.bin.manifest->minSupportedVersion);
            } else {
                log(QStringLiteral("Manifest программы: ") + r.bin.error);
            }
            if (r.year.manifest)
                log(QStringLiteral("Пакет года %1: %2").arg(year).arg(r.year.manifest->version));
            else if (r.year.notFound)
                log(QStringLiteral("Обновлений справочников для %1 года не найдено").arg(year));
            else
                log(QStringLiteral("Manifest года: ") + r.year.error);

            // Copied only after the lines above were logged, because log() replaces _state each
            // time. A copy taken earlier would wipe those lines when it is published.
            AppUpdateUiState next = _state;
            // One manifest is enough for idle. The error phase needs both to be missing, for
            // instance when the program's request fails and the year's answers 404.
            next.phase = r.bin.manifest || r.year.manifest ? AppUpdatePhase::idle : AppUpdatePhase::error;
            next.remoteProgramVersion =
                r.bin.manifest ? std::optional<QString>(r.bin.manifest->version) : std::nullopt;
            next.remoteYearPackVersion =
                r.year.manifest ? std::optional<QString>(r.year.manifest->version) : std::nullopt;
            // Local versions are replaced outright, so a check that could not read them clears
            // what an earlier check had shown.
            next.localYearPackVersion = localPack;
            next.localControlsVersion = r.installed ? r.installed->controlsVersion : std::nullopt;
            next.localIndicatorsVersion = r.installed ? r.installed->indicatorsVersion : std::nullopt;
            next.localFormsVersions = r.installed ? r.installed->formVersions : FormVersionList{};
            next.programUpdateAvailable = r.bin.manifest && isPublishedVersionNewer(r.bin.manifest->version, running);
            next.yearUpdateAvailable = r.year.manifest && isPublishedVersionNewer(r.year.manifest->version, localPack);
            next.programUpdateDetails =
                r.bin.manifest ? programDetails(*r.bin.manifest, running, _state.buildVersionLabel) : QStringList();
            next.yearUpdateDetails = r.year.manifest ? yearDetails(*r.year.manifest, year, localPack) : QStringList();
            next.serverProgramBehind = r.serverBehind;
            next.serverAppVersion = r.serverVersion;
            next.applicationRootLabel = _inputs.applicationRoot;
            publish(std::move(next));
        },
        [this](const QString &error) { fail(QStringLiteral("AppUpdate bootstrap"), error); });
}

// Writes out the texts kept by the last check and asks no server. They are empty until a check has
// brought the manifest in question, which gives the "нет данных" line. The phase is left as it is.
void AppUpdateViewModel::logDetails(const QString &title, const QStringList &lines)
{
    if (lines.isEmpty()) {
        log(title + QStringLiteral(": нет данных."));
        return;
    }
    log(QStringLiteral("— ") + title + QStringLiteral(" —"));
    for (const QString &line : lines)
        log(line);
}

void AppUpdateViewModel::logProgramUpdateDetails()
{
    logDetails(QStringLiteral("Сведения об обновлении программы"), _state.programUpdateDetails);
}

void AppUpdateViewModel::logYearUpdateDetails()
{
    logDetails(QStringLiteral("Сведения об обновлении справочников"), _state.yearUpdateDetails);
}

// Fetches the manifest again instead of using the one from the last check, so the address,
// checksum and version all belong to the same answer, which may be newer than the version on the
// screen.
void AppUpdateViewModel::downloadAndScheduleProgramUpdate()
{
    log(QStringLiteral("Обновление программы…"), false, AppUpdatePhase::busy);
    const AppUpdateInputs inputs = _inputs;
    const auto say = workerLog();
    orvanta::async::runThen(
        this,
        [inputs, say] {
            if (!inputs.fetchBinManifest || !inputs.downloadVerified)
                throw AppError::state(QStringLiteral("сервер обновлений не настроен"));
            const BinManifest manifest = inputs.fetchBinManifest();
            // The version comes from the server and becomes part of a file name, so the whole name
            // is tested before a path is built from it. Version 2.4.0 gives program_2.4.0.zip in
            // the download folder.
            UpdatePaths::requireSingleFileName(QStringLiteral("program_") + manifest.version + QStringLiteral(".zip"));
            const UpdatePaths paths(inputs.applicationRoot);
            if (!QDir().mkpath(paths.downloadDir()))
                throw AppError::io(QStringLiteral("Не удалось создать каталог ") + paths.downloadDir());
            const QString zip = QDir(paths.downloadDir()).filePath(QStringLiteral("program_%1.zip").arg(manifest.version));
            say(QStringLiteral("Загрузка → ") + zip, false);
            inputs.downloadVerified(manifest.packageUri, zip, manifest.sha256);
            return std::make_pair(manifest.version, zip);
        },
        [this](std::pair<QString, QString> downloaded) {
            // The pair holds the version first and the path second, while the call takes the path
            // first. Both are strings, so the compiler would not notice a swap.
            installProgramPackage(downloaded.second, downloaded.first,
                                  QStringLiteral("Подготовка перезапуска (pid=%1). Журнал apply: %2"),
                                  QStringLiteral("downloadAndScheduleProgramUpdate"));
        },
        [this](const QString &error) { fail(QStringLiteral("downloadAndScheduleProgramUpdate"), error); });
}

void AppUpdateViewModel::applyProgramPackFromLocalZip(const LocalUpdateArchiveInspection &inspection)
{
    log(QStringLiteral("Локальный архив программы…"), false, AppUpdatePhase::busy);
    // Without meta.json, or with no program version in it, the target is the word "local". It is
    // passed on as the target version, both to the server and to the local installer.
    const QString target = inspection.meta && inspection.meta->programVersion && !inspection.meta->programVersion->isEmpty()
                               ? *inspection.meta->programVersion
                               : QStringLiteral("local");
    installProgramPackage(inspection.filePath, target, QStringLiteral("Локальный zip → перезапуск (pid=%1). Журнал: %2"),
                          QStringLiteral("applyProgramPackFromLocalZip"));
}

// The common end of the online and local paths. restartLine must hold %1 for the process id and %2
// for the path of the apply log, in that order. On success nothing more is published, so the phase
// stays busy; a failure goes to the log file under fileLogLine.
void AppUpdateViewModel::installProgramPackage(const QString &zip, const QString &target, const QString &restartLine,
                                               const QString &fileLogLine)
{
    const AppUpdateInputs inputs = _inputs;
    const auto say = workerLog();
    orvanta::async::runThen(
        this,
        [inputs, target, zip, say, restartLine] {
            // The server first: a refusal there installs nothing here.
            if (inputs.useRemote) {
                // Only a manager sends the package to the server. Any failure in this branch, be
                // it a missing client, an unreadable file or a refused upload, throws and so skips
                // the local installation below. Other users get a notice and go on with this
                // computer alone.
                if (inputs.isServiceManager) {
                    if (!inputs.pushProgramPackageToServer)
                        throw AppError::state(QStringLiteral("Remote-режим: нет API-клиента для обновления сервера"));
                    say(QStringLiteral("Отправка пакета на сервер Орванта…"), false);
                    QFile file(zip);
                    if (!file.open(QIODevice::ReadOnly))
                        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(zip, file.errorString()));
                    inputs.pushProgramPackageToServer(file.readAll(), target);
                    say(QStringLiteral("Сервер принял пакет и перезапускается."), false);
                } else {
                    say(QStringLiteral("Вы не manager: пакет ставится только на этот компьютер. Сервер останется на старой "
                                       "версии — войдите как manager, чтобы обновить сервер."),
                        false);
                }
            }
            say(restartLine.arg(QCoreApplication::applicationPid()).arg(UpdatePaths(inputs.applicationRoot).lastApplyLogPath()),
                false);
            if (!inputs.installProgramPackage)
                throw AppError::state(QStringLiteral("установка программы не настроена"));
            inputs.installProgramPackage(zip, inputs.programVersion, target);
        },
        [] {}, [this, fileLogLine](const QString &error) { fail(fileLogLine, error); });
}

// Installs nothing; it only reads the archive and reports to done. The callback gets the
// inspection on success and an empty value on failure or after close(), so a caller has to handle
// both.
void AppUpdateViewModel::inspectLocalZip(const QString &path,
                                         std::function<void(const std::optional<LocalUpdateArchiveInspection> &)> done)
{
    log(QStringLiteral("Чтение архива…"), false, AppUpdatePhase::busy);
    const int year = _inputs.config.year;
    orvanta::async::runThen(
        this, [path, year] { return LocalUpdateArchiveInspector().inspectFile(year, path); },
        [this, done](LocalUpdateArchiveInspection inspection) {
            if (_closed->load()) {
                if (done)
                    done(std::nullopt);
                return;
            }
            log(LocalUpdateArchiveInspector::kindLabel(inspection.kind) + QStringLiteral(": ")
                + QFileInfo(inspection.filePath).fileName());
            // Starts at the second entry: the first detail line is not shown, and the line above
            // gives the kind and the file name instead. The signed index keeps an empty list from
            // entering the loop.
            for (qsizetype i = 1; i < inspection.detailLines.size(); ++i)
                log(inspection.detailLines[i]);
            AppUpdateUiState next = _state;
            // Idle is published before done is called. If done starts an installation at once, its
            // busy phase comes last and is not overwritten.
            next.phase = AppUpdatePhase::idle;
            publish(std::move(next));
            if (done)
                done(inspection);
        },
        [this, done](const QString &error) {
            AppLogger::instance().error(QStringLiteral("inspectLocalZip"), kTag, error);
            if (!_closed->load())
                log(error, false, AppUpdatePhase::error);
            if (done)
                done(std::nullopt);
        });
}

// The gate between inspection and installation: an archive that can't be installed is turned away
// with its reason before its kind is looked at. The refusals here log a line and leave the phase
// alone.
void AppUpdateViewModel::applyInspectedLocalZip(const LocalUpdateArchiveInspection &inspection)
{
    if (!inspection.canInstall) {
        log(inspection.blockReason.value_or(QStringLiteral("Этот архив нельзя установить.")));
        return;
    }
    // There is no default branch, so a compiler that warns about unhandled enum values points here
    // when a new kind is added.
    switch (inspection.kind) {
    case LocalUpdateArchiveKind::unknown:
        log(QStringLiteral("Тип архива не определён."));
        return;
    case LocalUpdateArchiveKind::year:
        applyYearPackFromLocalZip(inspection);
        return;
    case LocalUpdateArchiveKind::program:
        applyProgramPackFromLocalZip(inspection);
        return;
    }
}

// The job downloads, inspects and unpacks; the installation itself begins only in the
// continuation. The phase stays busy between the two.
void AppUpdateViewModel::downloadAndApplyYearPackOnline()
{
    const int year = _inputs.config.year;
    log(QStringLiteral("Загрузка справочников года %1…").arg(year), false, AppUpdatePhase::busy);
    const AppUpdateInputs inputs = _inputs;
    const auto say = workerLog();
    struct Downloaded {
        QString packDirectory;
        YearManifest manifest;
        bool notFound = false;
    };
    orvanta::async::runThen(
        this,
        [inputs, year, say]() -> Downloaded {
            if (!inputs.fetchYearManifest || !inputs.downloadVerified)
                throw AppError::state(QStringLiteral("сервер обновлений не настроен"));
            YearManifest manifest;
            try {
                manifest = inputs.fetchYearManifest(year);
            } catch (const UpdateManifestHttpException &e) {
                // No pack published for the year is a normal answer, so it is returned as a result
                // and ends in the idle phase. Other statuses are thrown on and end as errors.
                if (e.statusCode() == 404)
                    return {{}, {}, true};
                throw;
            }
            const UpdatePaths paths(inputs.applicationRoot);
            // The version names both the zip and the staging folder, so it is tested before either
            // path is built. Year 2025 with version 3.1 gives year_2025_3.1.zip.
            UpdatePaths::requireSingleFileName(manifest.version);
            if (!QDir().mkpath(paths.downloadDir()))
                throw AppError::io(QStringLiteral("Не удалось создать каталог ") + paths.downloadDir());
            const QString zip =
                QDir(paths.downloadDir()).filePath(QStringLiteral("year_%1_%2.zip").arg(year).arg(manifest.version));
            inputs.downloadVerified(manifest.packageUri, zip, manifest.sha256);
            // Inspected before extraction, so an archive with a reported problem leaves nothing in
            // the staging folder.
            const LocalUpdateArchiveInspection inspection = LocalUpdateArchiveInspector().inspectFile(year, zip);
            if (inspection.safetyProblem)
                throw AppError::invalidArgument(QStringLiteral("zip"), *inspection.safetyProblem, zip);
            const QString staging = paths.stagingYearPack(year, manifest.version);
            recreateDirectory(staging);
            ZipExtractService().extractZipToDirectory(staging, zip);
            // The pack may lie in a folder inside the zip. The installer must get that inner
            // folder, not the staging folder around it, and the log names the prefix when the two
            // differ.
            const QString packDirectory =
                LocalUpdateArchiveInspector::resolveContentRoot(staging, inspection.contentRootPrefix);
            if (packDirectory != staging && inspection.contentRootPrefix)
                say(QStringLiteral("Корень пакета: ") + *inspection.contentRootPrefix, false);
            return {packDirectory, manifest, false};
        },
        [this, year](Downloaded downloaded) {
            if (downloaded.notFound) {
                log(QStringLiteral("Обновлений справочников для %1 года не найдено").arg(year), false, AppUpdatePhase::idle);
                return;
            }
            applyYearPackFromDirectory(downloaded.packDirectory, downloaded.manifest,
                                       QStringLiteral("downloadAndApplyYearPackOnline"));
        },
        [this](const QString &error) { fail(QStringLiteral("downloadAndApplyYearPackOnline"), error); });
}

void AppUpdateViewModel::applyYearPackFromLocalZip(const LocalUpdateArchiveInspection &inspection)
{
    log(QStringLiteral("Распаковка локального архива…"), false, AppUpdatePhase::busy);
    if (inspection.safetyProblem) {
        fail(QStringLiteral("applyYearPackFromLocalZip"), *inspection.safetyProblem);
        return;
    }
    const AppUpdateInputs inputs = _inputs;
    // The job and its continuation run after this method has returned, when the caller's
    // inspection may be gone, so they work on a copy.
    const LocalUpdateArchiveInspection copy = inspection;
    orvanta::async::runThen(
        this,
        [inputs, copy] {
            const UpdatePaths paths(inputs.applicationRoot);
            // The millisecond count gives each attempt a folder of its own, since a local archive
            // may come without a version to name it by.
            const QString staging = QDir(paths.stagingDir())
                                        .filePath(QStringLiteral("local_year_%1_%2")
                                                      .arg(inputs.config.year)
                                                      .arg(QDateTime::currentMSecsSinceEpoch()));
            recreateDirectory(staging);
            ZipExtractService().extractZipToDirectory(staging, copy.filePath);
            return LocalUpdateArchiveInspector::resolveContentRoot(staging, copy.contentRootPrefix);
        },
        [this, copy](QString packDirectory) {
            if (!copy.meta)
                log(QStringLiteral("Предупреждение: нет meta.json — версии в состоянии могут быть неполными."));
            // The installer needs a manifest, and a local archive has none from a server, so one
            // is put together from meta.json. The address and checksum are mere fillers, as
            // nothing was downloaded on this path. Without meta.json the version is "local" and
            // the other versions stay empty.
            YearManifest manifest;
            manifest.year = _inputs.config.year;
            manifest.version = copy.meta && copy.meta->yearPackVersion ? *copy.meta->yearPackVersion
                                                                       : QStringLiteral("local");
            manifest.packageUri = QStringLiteral("file://local");
            manifest.sha256 = QStringLiteral("local");
            if (copy.meta) {
                manifest.controlsVersion = copy.meta->controlsVersion;
                manifest.forms = copy.meta->forms;
                manifest.indicatorsVersion = copy.meta->indicatorsVersion;
            }
            applyYearPackFromDirectory(packDirectory, manifest, QStringLiteral("applyYearPackFromLocalZip"));
        },
        [this](const QString &error) { fail(QStringLiteral("applyYearPackFromLocalZip"), error); });
}

// Runs in two jobs with the user's decision between them: prepare() works out the risk, and
// install() starts only if there is none to confirm or the user agrees. Callers have already set
// the busy phase.
void AppUpdateViewModel::applyYearPackFromDirectory(const QString &packDirectory, const YearManifest &manifest,
                                                    const QString &fileLogLine)
{
    YearPackInstallEnvironment environment = _inputs.yearPack;
    environment.log = workerLog();
    // Shared because both jobs and the continuation between them use the same installer, and the
    // last of them to finish releases it.
    const auto installer = std::make_shared<YearPackInstaller>(std::move(environment));
    orvanta::async::runThen(
        this, [installer, packDirectory, manifest] { return installer->prepare(packDirectory, manifest); },
        [this, installer, fileLogLine](YearPackInstaller::Prepared prepared) {
            if (prepared.risk.needsUserConfirmation()) {
                // Consent has to be given expressly: a closed screen or an unset dialog counts as
                // a refusal, and install() is not called.
                const bool accepted = !_closed->load() && _inputs.confirmFormDataRisk
                                      && _inputs.confirmFormDataRisk(prepared.risk);
                if (!accepted) {
                    log(QStringLiteral("Установка справочников отменена пользователем."), false, AppUpdatePhase::idle);
                    return;
                }
            }
            orvanta::async::runThen(
                this, [installer, prepared] { return installer->install(prepared); },
                [this](YearPackInstaller::Result result) {
                    AppUpdateUiState next = _state;
                    next.phase = AppUpdatePhase::idle;
                    next.persisted = result.persisted;
                    next.localYearPackVersion = result.versions.packVersion.value_or(QString());
                    // Controls and indicators keep their shown version when the result names none,
                    // while the pack and forms versions are always replaced.
                    if (result.versions.controlsVersion)
                        next.localControlsVersion = result.versions.controlsVersion;
                    if (result.versions.indicatorsVersion)
                        next.localIndicatorsVersion = result.versions.indicatorsVersion;
                    next.localFormsVersions = result.versions.formVersions;
                    // Worked out again from the remote version of the last check, without a new
                    // request. If no remote version is known, no update is offered.
                    next.yearUpdateAvailable =
                        next.remoteYearPackVersion
                        && isPublishedVersionNewer(*next.remoteYearPackVersion, next.localYearPackVersion);
                    publish(std::move(next));
                    // Shown after the publish, so the screen already has the new versions when the
                    // list of rejected controls opens.
                    if (result.controlsRejected > 0 && _inputs.showRejectedControls && !_closed->load())
                        _inputs.showRejectedControls(result.controlsInserted, result.controlsRejected,
                                                     result.rejectedReportPath);
                },
                [this, fileLogLine](const QString &error) { fail(fileLogLine, error); });
        },
        [this, fileLogLine](const QString &error) { fail(fileLogLine, error); });
}
