/*
 * Takes the local start from a waiting view to the root view. The year's databases are opened on
 * the background pool, and the outcome picks the next view: the root view, a repair dialog
 * followed by another opening, or a failure text with an exit button. With no storage configured,
 * a first one is asked for and saved before anything opens. An opened pair has one owner at a
 * time: the pending opening, then this view, then the root view, and a pair dropped before the
 * last step is closed in the background. Dialogs and answers arrive on the UI thread, where the
 * members are changed.
 */
#include "client/presentation/orvanta_local_startup.h"

#include "client/desktop_preparation.h"
#include "client/local_year_opening.h"
#include "client/presentation/app.h"
#include "client/presentation/orvanta_window_title_controller.h"
#include "client/presentation/program_apply_notice_dialog.h"
#include "client/presentation/startup_message_view.h"
#include "client/presentation/startup_progress_view.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "shared/presentation/storage_dialogs/database_storage_dialog.h"
#include "shared/presentation/storage_dialogs/unavailable_storage_repair_dialog.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kTag = QStringLiteral("LocalStartup");

// Closes a pair nobody will use any more, off the UI thread (the background
// pool finishes it before the program ends).
void closeInBackground(YearSqliteDatabases databases)
{
    // Nobody looks at the result of this job, so a failed close has to be logged inside it or it
    // would go unnoticed.
    orvanta::async::submit([databases]() mutable {
        try {
            databases.closeBoth();
        } catch (const std::exception &e) {
            AppLogger::instance().error(QStringLiteral("Не удалось закрыть базы года"), kTag, exceptionText(e));
        }
    });
}

} // namespace

LocalStartupEnvironment LocalStartupEnvironment::withDefaults() const
{
    // Works on a copy and fills just the empty callbacks, so a caller can replace one dialog and
    // keep the defaults for the others.
    LocalStartupEnvironment e = *this;
    if (!e.exitProcess)
        e.exitProcess = [](int code) { QCoreApplication::exit(code); };
    if (!e.showNotice)
        e.showNotice = &showProgramApplyNoticeDialog;
    if (!e.askFirstStorage) {
        e.askFirstStorage = [](QWidget *parent, const QString &root, const QString &initial) {
            return showDatabaseStorageDialog(parent, root, initial, false);
        };
    }
    if (!e.askRepair) {
        e.askRepair = [](QWidget *parent, const QString &root, const AppRuntimeConfig &settings) {
            return showUnavailableStorageRepairDialog(parent, root, settings);
        };
    }
    return e;
}

OrvantaLocalStartup::OrvantaLocalStartup(QString applicationRoot, AppRuntimeConfig settings,
                                         std::optional<QString> programApplyNotice,
                                         LocalStartupEnvironment environment, QWidget *parent,
                                         QFuture<LocalYearOpening> startedOpening)
    : QWidget(parent),
      _applicationRoot(std::move(applicationRoot)),
      _settings(std::move(settings)),
      _programApplyNotice(std::move(programApplyNotice)),
      _environment(environment.withDefaults()),
      _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    setContent(new StartupProgressView(QStringLiteral("Подождите, открывается база данных…"), this));
    // Without a configured storage there is nothing to open, so an opening passed in is dropped.
    // Otherwise a valid one is adopted, or a new one begins right here, so that the work already
    // runs while the event loop gets round to start().
    if (_settings.databases.isEmpty())
        dropOpening(std::move(startedOpening));
    else if (startedOpening.isValid())
        _firstOpening = std::move(startedOpening);
    else
        _firstOpening = beginOpening(_applicationRoot, _settings);
    // After the start view is on screen, so that dialogs open over it.
    QTimer::singleShot(0, this, &OrvantaLocalStartup::start);
}

OrvantaLocalStartup::~OrvantaLocalStartup()
{
    // An opening never taken closes what it opened, whenever it ends.
    dropFirstOpening();
    // A pair not yet handed to the root view closes off the UI thread.
    if (_databases)
        closeInBackground(*_databases);
}

std::optional<YearSqliteDatabases> OrvantaLocalStartup::databases() const
{
    // Once the root view exists it is asked for its current pair, because _databases was emptied
    // at the hand-over. Before that the answer is empty until an opening has succeeded.
    if (_app)
        return _app->currentPair();
    return _databases;
}

void OrvantaLocalStartup::setContent(QWidget *content)
{
    if (_content) {
        _layout->removeWidget(_content);
        // The old view lives on until control is back in the event loop, so replacing it from one
        // of its own handlers does not destroy it in the middle of the call.
        _content->deleteLater();
    }
    _content = content;
    _layout->addWidget(content);
}

void OrvantaLocalStartup::setPhase(Phase phase)
{
    // Setting the same phase again emits nothing, so listeners hear of changes alone.
    if (_phase == phase)
        return;
    _phase = phase;
    emit phaseChanged(phase);
}

void OrvantaLocalStartup::exitProcess(int code)
{
    // The phase goes first, so listeners know of the exit before the callback runs. The default
    // callback merely asks the event loop to end and then returns, which is why callers in the
    // middle of a flow return right after this.
    setPhase(Phase::Exited);
    _environment.exitProcess(code);
}

void OrvantaLocalStartup::start()
{
    if (_started)
        return;
    _started = true;
    // A dialog can run its own event loop, and this view may be destroyed in it. The guard is
    // checked before any member is touched again.
    QPointer<OrvantaLocalStartup> self(this);
    // Trimming serves the test for an empty notice; the text shown is the untrimmed one.
    const QString notice = _programApplyNotice.value_or(QString()).trimmed();
    if (!notice.isEmpty() && !_noticeShown) {
        _noticeShown = true;
        _environment.showNotice(this, *_programApplyNotice);
        if (!self)
            return;
    }
    if (_settings.databases.isEmpty())
        runFirstStorageFlow();
    else
        openActiveStorage();
}

void OrvantaLocalStartup::runFirstStorageFlow()
{
    const QString defaultRoot = defaultDatabaseStoragePath(_applicationRoot);
    // Shared by both outcomes of creating the default folder below, so the dialog appears whether
    // or not that worked.
    const auto askStorage = [this, defaultRoot] {
            QPointer<OrvantaLocalStartup> self(this);
            const auto choice = _environment.askFirstStorage(this, _applicationRoot, defaultRoot);
            if (!self)
                return;
            if (!choice) {
                // Cancelling the choice is a normal end with code 0, unlike the exit button of the
                // failure view, which gives 1.
                exitProcess(0);
                return;
            }
            DatabaseStorageEntry entry = choice->entry;
            // Normalized once and then used for both the entry and the active path, so that the
            // two hold the same string.
            entry.path = normalizeDatabaseStorageRoot(entry.path, _applicationRoot);
            AppRuntimeConfigChanges changes;
            changes.databases = QList<DatabaseStorageEntry>{entry};
            changes.activeDatabasePath = entry.path;
            const bool importLegacy = choice->importLegacyYear;
            saveThen(_settings.copyWith(changes), [this, importLegacy] {
                // Set after the save has succeeded and before the opening starts; showOpen() later
                // passes it to the root view.
                _importLegacyYearOnStart = importLegacy;
                openActiveStorage();
            });
    };
    orvanta::async::runThen(
        this,
        [defaultRoot] {
            // mkpath also succeeds when the folder already exists, so an error here means it could
            // not be created. The exception reaches the error callback below as text.
            if (!QDir().mkpath(defaultRoot))
                throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(defaultRoot));
        },
        askStorage,
        [askStorage](const QString &error) {
            AppLogger::instance().error(QStringLiteral("Не удалось создать каталог хранилища"), kTag, error);
            // The user may still point the storage elsewhere.
            askStorage();
        });
}

void OrvantaLocalStartup::saveThen(AppRuntimeConfig settings, std::function<void()> next)
{
    // The first opening was begun with the settings about to be replaced, so its pair must not be
    // taken for the new ones.
    dropFirstOpening();
    const QString root = _applicationRoot;
    orvanta::async::runThen(
        this, [root, settings] { saveAppRuntimeConfig(root, settings); },
        [this, settings, next = std::move(next)] {
            // Replaced once the file is written and before next() runs, because the reopening
            // reads _settings. After a failed save the old settings stay in place and the failure
            // view is shown.
            _settings = settings;
            next();
        },
        [this](const QString &error) {
            AppLogger::instance().error(QStringLiteral("Не удалось сохранить настройки"), kTag, error);
            showFailure(QStringLiteral("Не удалось сохранить настройки.") + QLatin1Char('\n') + error);
        });
}

QFuture<LocalYearOpening> OrvantaLocalStartup::beginOpening(const QString &applicationRoot,
                                                           const AppRuntimeConfig &settings)
{
    // The job holds its own copies of the root and the settings, so it does not depend on the
    // caller staying alive.
    return orvanta::async::submit([applicationRoot, settings] { return openActiveStorageYear(applicationRoot, settings); });
}

void OrvantaLocalStartup::dropOpening(QFuture<LocalYearOpening> opening)
{
    if (!opening.isValid())
        return;
    // Does not wait: the continuation runs when the opening ends, or at once if it already has. An
    // opening that ended in an exception skips it, having left no result to close.
    opening.then([](LocalYearOpening opened) {
        if (opened.databases)
            closeInBackground(*opened.databases);
    });
}

void OrvantaLocalStartup::dropFirstOpening()
{
    // The exchange leaves an empty future behind, so a second call, such as the destructor's after
    // a save, does nothing.
    dropOpening(std::exchange(_firstOpening, {}));
}

void OrvantaLocalStartup::openActiveStorage()
{
    const QString root = _applicationRoot;
    const AppRuntimeConfig settings = _settings;
    // The settings are those the first opening began with until a flow
    // below saves others, and that drops the first opening.
    QFuture<LocalYearOpening> opening = std::exchange(_firstOpening, {});
    // This is the way after a first choice or a repair: the save has emptied _firstOpening, so a
    // new opening begins with the settings just stored.
    if (!opening.isValid())
        opening = orvanta::async::submit([root, settings] { return openActiveStorageYear(root, settings); });
    // Handles the outcome for both ways of taking it, at once or through the event loop. A missing
    // root or a file system error can be repaired by pointing at other storages; a database that
    // fails to open ends in the failure view.
    auto opened = [this](LocalYearOpening opening) {
        switch (opening.status) {
        case LocalYearOpening::Status::Opened:
            _databases = std::move(opening.databases);
            showOpen();
            return;
        case LocalYearOpening::Status::RootMissing:
            AppLogger::instance().warning(QStringLiteral("Хранилище недоступно при старте: «") + opening.entry.title
                                              + QStringLiteral("» → ") + opening.root,
                                          kTag);
            // True makes the repair leave a log line once it is saved, to match the warning above.
            repairStorage(true);
            return;
        case LocalYearOpening::Status::FileSystemError:
            AppLogger::instance().error(QStringLiteral("Не удалось открыть хранилище ") + opening.root, kTag,
                                        opening.errorText);
            repairStorage(false);
            return;
        case LocalYearOpening::Status::OpenFailed:
            AppLogger::instance().error(QStringLiteral("Не удалось открыть базы данных года"), kTag,
                                        opening.errorDetail.isEmpty()
                                            ? opening.errorText
                                            : opening.errorText + QLatin1Char('\n') + opening.errorDetail);
            showFailure(QStringLiteral("Не удалось открыть базу данных.") + QLatin1Char('\n') + opening.errorText);
            return;
        }
    };
    auto failed = [this](const QString &text) {
        // Only something like memory exhaustion gets here; the opening
        // sorts its own failures into statuses.
        AppLogger::instance().error(QStringLiteral("Не удалось открыть базы данных года"), kTag, text);
        showFailure(QStringLiteral("Не удалось открыть базу данных.") + QLatin1Char('\n') + text);
    };
    // An opening already over and opened (it began with the preparation,
    // before this view) is taken at once: its answer through the event loop
    // would come only after this view's own waiting frame, painted for
    // nothing. Any other outcome takes the usual way.
    if (opening.isFinished() && !opening.isCanceled()) {
        // The future is finished at this point, so result() cannot block the UI thread; it may
        // still rethrow a stored exception. For example, a finished opening with RootMissing fills
        // the value, fails the status test and goes on to whenDone, so its repair dialog opens
        // from the event loop.
        std::optional<LocalYearOpening> value;
        try {
            value.emplace(opening.result());
        } catch (...) {
            // A stored failure is reported the usual way below.
        }
        if (value && value->status == LocalYearOpening::Status::Opened) {
            opened(std::move(*value));
            // Without this return the same opening would also reach whenDone and its pair would be
            // handed over twice.
            return;
        }
    }
    orvanta::async::whenDone(opening, this, opened, failed, [](LocalYearOpening orphaned) {
        // The view went away while the pair was opening.
        if (orphaned.databases)
            closeInBackground(*orphaned.databases);
    });
}

void OrvantaLocalStartup::repairStorage(bool logRepair)
{
    QPointer<OrvantaLocalStartup> self(this);
    // Saving a repair leads back to openActiveStorage(), so this dialog can come up again until a
    // storage opens, the opening fails for good or the user cancels.
    const auto repair = _environment.askRepair(this, _applicationRoot, _settings);
    if (!self)
        return;
    if (!repair) {
        exitProcess(0);
        return;
    }
    AppRuntimeConfigChanges changes;
    changes.databases = repair->databases;
    changes.activeDatabasePath = repair->activeDatabasePath;
    const QString active = repair->activeDatabasePath;
    saveThen(_settings.copyWith(changes), [this, logRepair, active] {
        // Logged after the save and before the reopening, so the line tells that the settings were
        // stored, not that the storage opened.
        if (logRepair)
            AppLogger::instance().info(QStringLiteral("Хранилище восстановлено: active=") + active, kTag);
        openActiveStorage();
    });
}

void OrvantaLocalStartup::showOpen()
{
    // Needs _databases to be filled, which the Opened outcome does just before the call.
    const DatabaseStorageEntry entry = _settings.resolvedActiveEntry(_applicationRoot);
    OrvantaWindowTitleController::instance().updateSession(storageTitleForWindow(entry),
                                                           reportLevelTitleForId(_settings.activeSubReportId),
                                                           _settings.year);
    // The root view owns the pair from here on.
    YearSqliteDatabases databases = *_databases;
    // Emptied so that the destructor does not close a pair the root view is using.
    _databases.reset();
    _app = new App(_applicationRoot, _settings, databases, _importLegacyYearOnStart, _environment.app, this);
    setContent(_app);
    // Comes last, so a listener of phaseChanged already finds the root view in place and
    // databases() answering from it.
    setPhase(Phase::Open);
}

void OrvantaLocalStartup::showFailure(const QString &text)
{
    // The start does not go on from here: the view's button ends the program with code 1.
    auto *view = new StartupMessageView(text, QStringLiteral("Выход"), [this] { exitProcess(1); }, this);
    view->setObjectName(QStringLiteral("startupFailureView"));
    setContent(view);
    setPhase(Phase::Failed);
}
