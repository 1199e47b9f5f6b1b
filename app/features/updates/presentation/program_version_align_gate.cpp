/*
 * Drives the alignment of program versions from the widget's own fields: a static step turns the
 * server's status into a decision, and an instance then carries out the mode it was given. The
 * constructor builds the labels and buttons and defers autoStart, which picks the pull, the push
 * or a fixed explanation. Network and file work runs on a worker through runThen, with copies of
 * what it needs; its callbacks change _status, _error and _busy on the widget and call render,
 * which derives what is visible from them. _started blocks a second start, so retry and
 * confirmInstall clear it before calling autoStart again.
 */
#include "features/updates/presentation/program_version_align_gate.h"

#include "core/async/ui_async.h"
#include "core/constants/app_version.h"
#include "core/theme/presentation/app_theme.h"
#include "core/utils/app_error.h"
#include "features/updates/data/distributed_program_package.h"
#include "features/updates/data/program_package_applier.h"
#include "features/updates/data/remote_program_package_exchange.h"
#include "features/updates/data/update_paths.h"
#include "shared/services/logging/app_logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("ProgramSync");

// Logs on the worker, so that a failure is in the log even when the gate
// has gone by the time the work ends.
template <typename Fn>
auto loggingFailures(const QString &what, Fn &&work)
{
    try {
        // Returning the call's result directly also works for a callable that returns nothing, so
        // the download, the upload and the void installation share this wrapper.
        return work();
    } catch (const std::exception &e) {
        // The pointer form of dynamic_cast gives null for an exception that is not an AppError,
        // where the reference form would throw another one inside this handler.
        const AppError *app = dynamic_cast<const AppError *>(&e);
        AppLogger::instance().error(what, kTag, exceptionText(e),
                                    app && !app->detail().isEmpty() ? std::optional<QString>(app->detail())
                                                                    : std::nullopt);
        // A bare throw passes on the original object with its dynamic type; throwing e by name
        // would slice it to std::exception and lose the AppError detail.
        throw;
    }
}

// Carries the first pull stage's result to the second: the file written and the version settled on
// for it, which then becomes the installer's target version.
struct DownloadedPackage {
    QString zipPath;
    QString version;
};

// The result can be empty: an absent or blank text gives an empty string, and callers test for
// that to move on to their next source. " 2.4 " gives "2.4", "  " gives "".
QString nonEmpty(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// The program's own installation: publish, stage, back up, start the apply
// script, and end this process once the script runs.
ProgramVersionAlignGate::ProgramPackageInstall defaultProgramPackageInstall(const QString &applicationRoot)
{
    // The root is captured by value because the function is called later, on a worker, when the
    // caller's reference may no longer be valid.
    return [applicationRoot](const QString &zipPath, const QString &currentVersion, const QString &targetVersion) {
        ProgramPackageApplier(UpdatePaths(applicationRoot))
            .applyZipAndScheduleRestart(QCoreApplication::applicationFilePath(), true, currentVersion, targetVersion,
                                        zipPath);
    };
}

} // namespace

ProgramVersionAlignGate::ProgramVersionAlignGate(std::shared_ptr<OrvantaApiClient> apiClient,
                                                 ProgramAlignGateConfig config, Environment environment, QWidget *parent)
    : QWidget(parent), _apiClient(std::move(apiClient)), _config(std::move(config)), _environment(std::move(environment))
{
    setObjectName(QStringLiteral("programVersionAlignGate"));
    setAutoFillBackground(true);
    setWindowTitle(QString());

    auto *column = new QWidget(this);
    column->setMaximumWidth(480);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(10);
    _title = new QLabel(titleFor(_config.mode), column);
    _title->setObjectName(QStringLiteral("alignGateTitle"));
    _title->setFont(orvantaFont(OrvantaTextStyle::titleLarge));
    _title->setWordWrap(true);
    _versions = new QLabel(column);
    _versions->setObjectName(QStringLiteral("alignGateVersions"));
    _versions->setWordWrap(true);
    _versions->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Each line fills its own placeholder before the lines are joined, so a "%1" inside a version
    // or path cannot swallow the next value.
    _versions->setText(QStringLiteral("Клиент: %1").arg(_config.clientVersion) + QLatin1Char('\n')
                       + QStringLiteral("Сервер: %1").arg(_config.serverVersion) + QLatin1Char('\n')
                       + QStringLiteral("Каталог: %1").arg(QDir::toNativeSeparators(_config.applicationRoot)));
    _errorLabel = new QLabel(column);
    _errorLabel->setObjectName(QStringLiteral("alignGateError"));
    _errorLabel->setWordWrap(true);
    _errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont errorFont = _errorLabel->font();
    errorFont.setPixelSize(13);
    _errorLabel->setFont(errorFont);
    QPalette errorPalette = _errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, OrvantaColors::error);
    _errorLabel->setPalette(errorPalette);
    _statusLabel = new QLabel(column);
    _statusLabel->setObjectName(QStringLiteral("alignGateStatus"));
    _statusLabel->setWordWrap(true);
    _statusLabel->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    _progress = new QProgressBar(column);
    // An equal minimum and maximum puts Qt's progress bar into its busy animation; no stage here
    // reports a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    _install = new QPushButton(QStringLiteral("Скачать и установить"), column);
    _install->setObjectName(QStringLiteral("alignGateInstall"));
    _retry = new QPushButton(QStringLiteral("Повторить"), column);
    _retry->setObjectName(QStringLiteral("alignGateRetry"));
    layout->addWidget(_title);
    layout->addWidget(_versions);
    layout->addWidget(_errorLabel);
    layout->addWidget(_statusLabel);
    layout->addWidget(_progress);
    auto *buttons = new QHBoxLayout();
    buttons->addWidget(_install);
    buttons->addWidget(_retry);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    // The column asks for ten parts of twelve and is capped by its maximum width: in a window 1200
    // wide its share would be about 1000, so it stays at 480 and the side stretches centre it.
    row->addWidget(column, 10);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    connect(_retry, &QPushButton::clicked, this, &ProgramVersionAlignGate::retry);
    connect(_install, &QPushButton::clicked, this, &ProgramVersionAlignGate::confirmInstall);
    render();
    // Not called directly, because autoStart emits stateChanged and nobody can be connected while
    // the constructor runs. If confirmInstall gets there first, _started turns this deferred call
    // into a no-op.
    orvanta::async::afterFrame(this, [this] { autoStart(); });
}

ProgramVersionAlignGate::~ProgramVersionAlignGate() = default;

ProgramAlignDecision ProgramVersionAlignGate::decide(OrvantaApiClient &apiClient, const QString &applicationRoot,
                                                     bool isServiceManager)
{
    // The macro is a literal fixed at build time, so the comparison uses the version of the
    // running binary, not that of a package on disk.
    return decide(apiClient, applicationRoot, isServiceManager, QStringLiteral(ORVANTA_VERSION).trimmed());
}

ProgramAlignDecision ProgramVersionAlignGate::decide(OrvantaApiClient &apiClient, const QString &applicationRoot,
                                                     bool isServiceManager, const QString &clientVersion)
{
    try {
        const ProgramUpdateStatus status = RemoteProgramPackageExchange(apiClient).programStatus();
        // Only the existence of a local package is passed on; its version is read later, when the
        // push begins.
        const bool localPackage = DistributedProgramPackage(UpdatePaths(applicationRoot)).exists();
        return decideProgramAlign(status, clientVersion, applicationRoot, isServiceManager, localPackage);
    } catch (const std::exception &e) {
        AppLogger::instance().warning(QStringLiteral("Проверка версии сервера: ") + exceptionText(e), kTag);
        if (const auto *app = dynamic_cast<const AppError *>(&e); app && !app->detail().isEmpty())
            AppLogger::instance().debug(app->detail(), kTag);
        return ProgramAlignDecision::none();
    }
}

QString ProgramVersionAlignGate::staticError(const ProgramAlignGateConfig &config)
{
    switch (config.mode) {
    case ProgramAlignMode::missingServerPackage:
        return QStringLiteral("На сервере (%1) нет опубликованного пакета. Войдите как manager с нужной версией "
                              "и выполните «Обновить программу».")
            .arg(config.serverVersion);
    // The two-argument arg replaces both markers in one pass, so a "%2" inside the client's
    // version would stay as text.
    case ProgramAlignMode::missingLocalPackage:
        return QStringLiteral("Клиент (%1) новее сервера (%2), но нет файла updates/distributed/program.zip. "
                              "Установите обновление через «Скачать и обновить» или installer.")
            .arg(config.clientVersion, config.serverVersion);
    // autoStart does not come here for pull or push, since those modes have work to run.
    default:
        return QStringLiteral("Нельзя выровнять версии автоматически.");
    }
}

QString ProgramVersionAlignGate::titleFor(ProgramAlignMode mode)
{
    switch (mode) {
    case ProgramAlignMode::pullFromServer:
        return QStringLiteral("Обновление клиента с сервера");
    case ProgramAlignMode::pushToServer:
        return QStringLiteral("Обновление сервера с клиента");
    default:
        return QStringLiteral("Версии клиента и сервера различаются");
    }
}

QString ProgramVersionAlignGate::titleText() const
{
    return _title->text();
}

QString ProgramVersionAlignGate::versionsText() const
{
    return _versions->text();
}

void ProgramVersionAlignGate::retry()
{
    // The check matters although the button is hidden during work: the method is public, and a
    // second run would overlap the first.
    if (_busy)
        return;
    // _installConfirmed is left as it is, so a retried pull downloads again without repeating the
    // question. It restarts from the download even if only the installation failed.
    _started = false;
    _error.reset();
    _status.clear();
    render();
    autoStart();
}

void ProgramVersionAlignGate::confirmInstall()
{
    // Consent is taken once. After a failed pull this does nothing, and retry is the way on.
    if (_config.mode != ProgramAlignMode::pullFromServer || _installConfirmed || _busy)
        return;
    _installConfirmed = true;
    _started = false;
    autoStart();
}

void ProgramVersionAlignGate::autoStart()
{
    if (_started)
        return;
    switch (_config.mode) {
    case ProgramAlignMode::pullFromServer:
        // The server's package replaces this program: only with the user's word.
        if (!_installConfirmed) {
            // This branch returns with _started still false: the gate is waiting, not working, and
            // a later confirmInstall must be able to pass the check at the top.
            _error.reset();
            _status = QStringLiteral("Сервер работает с версией %1. Скачать её пакет, установить на этот компьютер "
                                     "и перезапустить программу?")
                          .arg(_config.serverVersion);
            render();
            return;
        }
        // Set before the call, because pullFromServer emits stateChanged synchronously through
        // render and a listener reading isStarted() must already see true.
        _started = true;
        pullFromServer();
        break;
    case ProgramAlignMode::pushToServer:
        _started = true;
        pushToServer();
        break;
    default:
        _started = true;
        _status.clear();
        _error = staticError(_config);
        render();
        break;
    }
}

void ProgramVersionAlignGate::pullFromServer()
{
    _error.reset();
    _status = QStringLiteral("Скачивание пакета сервера %1…").arg(_config.serverVersion);
    // Stays set across both stages, download and installation, and is cleared by the last callback
    // or by fail.
    _busy = true;
    render();
    // The worker gets copies instead of this: the gate may be destroyed while the download runs,
    // and the shared pointer keeps the client alive until it ends.
    const auto api = _apiClient;
    const ProgramAlignGateConfig config = _config;
    orvanta::async::runThen(
        this,
        [api, config] {
            return loggingFailures(QStringLiteral("align pull"), [&] {
                const ServerProgramPackage package = RemoteProgramPackageExchange(*api).downloadPackage();
                // The version sent along with the package wins, then the packaged version from the
                // status, then the server's program version. With a blank header, "2.4.1" packaged
                // and "2.4.0" running, the file becomes program_server_2.4.1.zip.
                QString version = nonEmpty(package.headerVersion);
                if (version.isEmpty())
                    version = nonEmpty(config.serverPackagedVersion);
                if (version.isEmpty())
                    version = config.serverVersion;
                // The version comes from the server and names a file here.
                UpdatePaths::requireSingleFileName(QStringLiteral("program_server_") + version + QStringLiteral(".zip"));
                const UpdatePaths paths(config.applicationRoot);
                // mkpath also succeeds when the folder already exists, so a repeated pull passes
                // here.
                if (!QDir().mkpath(paths.downloadDir()))
                    throw AppError::io(QStringLiteral("Не удалось создать папку %1").arg(paths.downloadDir()));
                const QString zipPath =
                    QDir(paths.downloadDir()).filePath(QStringLiteral("program_server_%1.zip").arg(version));
                // QSaveFile writes to a temporary file and renames it on commit. A failed attempt
                // therefore leaves an earlier zip of the same name untouched and no partial one
                // under the final name.
                QSaveFile file(zipPath);
                // A short write counts as a failure too, and the order matters: commit is reached
                // only once all bytes were accepted.
                if (!file.open(QIODevice::WriteOnly) || file.write(package.bytes) != package.bytes.size()
                    || !file.commit())
                    throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(zipPath, file.errorString()));
                return DownloadedPackage{zipPath, version};
            });
        },
        [this](DownloadedPackage downloaded) {
            _status = QStringLiteral("Установка %1 и перезапуск…").arg(downloaded.version);
            render();
            // Copied into a local on the UI thread so that the worker's lambda owns its installer
            // and does not read _environment through the gate.
            ProgramPackageInstall install = _environment.install;
            if (!install)
                install = defaultProgramPackageInstall(_config.applicationRoot);
            const QString current = _config.clientVersion;
            orvanta::async::runThen(
                this,
                [install, downloaded, current] {
                    loggingFailures(QStringLiteral("align pull"),
                                    [&] { install(downloaded.zipPath, current, downloaded.version); });
                },
                [this] {
                    // An installer that returns has scheduled the restart
                    // without ending this process; the status stays.
                    _busy = false;
                    render();
                },
                [this](const QString &error) { fail(error); });
        },
        [this](const QString &error) { fail(error); });
}

void ProgramVersionAlignGate::pushToServer()
{
    _error.reset();
    _status = QStringLiteral("Отправка пакета %1 на сервер…").arg(_config.clientVersion);
    _busy = true;
    render();
    const auto api = _apiClient;
    const ProgramAlignGateConfig config = _config;
    orvanta::async::runThen(
        this,
        [api, config] {
            return loggingFailures(QStringLiteral("align push"), [&] {
                const DistributedProgramPackage package{UpdatePaths(config.applicationRoot)};
                // The package's own recorded version is what the server is told; the client's
                // version stands in only when none is recorded. The closing message names the
                // version sent, which may differ from the one in the first status.
                QString version = nonEmpty(package.version());
                if (version.isEmpty())
                    version = config.clientVersion;
                RemoteProgramPackageExchange(*api).uploadPackage(package.readBytes(), version);
                return version;
            });
        },
        [this](QString version) {
            // _started stays true, so nothing sends the package again by itself, and with no error
            // set the retry button stays hidden.
            _busy = false;
            _status = QStringLiteral("Сервер принял пакет %1 и перезапускается.\n"
                                     "Подождите и войдите снова — версии должны совпасть.")
                          .arg(version);
            render();
        },
        [this](const QString &error) { fail(error); });
}

// Shared end of every failed stage, run as a callback on the widget. _started and
// _installConfirmed keep their values, so the gate rests on the error until retry is called.
void ProgramVersionAlignGate::fail(const QString &error)
{
    _busy = false;
    _error = error;
    _status.clear();
    render();
}

void ProgramVersionAlignGate::render()
{
    _errorLabel->setVisible(_error.has_value());
    _errorLabel->setText(_error.value_or(QString()));
    _statusLabel->setVisible(!_status.isEmpty());
    _statusLabel->setText(_status);
    // Follows the mode and the consent, not _busy: the bar keeps moving after the server has
    // accepted a package or an installer has returned, while a restart is awaited. An error hides
    // it.
    const bool working = _config.mode == ProgramAlignMode::pushToServer
                         || (_config.mode == ProgramAlignMode::pullFromServer && _installConfirmed);
    _progress->setVisible(!_error && working);
    // Offered only while a pull waits for consent; nothing resets _installConfirmed, so once
    // pressed the button does not come back.
    _install->setVisible(_config.mode == ProgramAlignMode::pullFromServer && !_installConfirmed && !_error);
    _retry->setVisible(_error.has_value());
    // Emitted on every render, even when nothing visible changed; one retry emits at least twice,
    // once for the cleared state and once from autoStart.
    emit stateChanged();
}
