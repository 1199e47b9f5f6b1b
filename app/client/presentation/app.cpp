/*
 * Root widget over the local year databases: it holds the settings, the open pair and the shell,
 * and carries out the session operations on them. Work on the pair is queued on one serial
 * executor, while settings, scope and shell change on the UI thread once that work has ended. An
 * operation that opens another year, storage or level then takes over the settings, publishes the
 * session data, rebuilds the shell if its identity changed and sets up the user session again. The
 * legacy import differs: it runs on its own thread and reaches the pair through ExecutorOpenPair.
 */
#include "client/presentation/app.h"

#include "client/app_user_lookup_of_users.h"
#include "client/deferred_start_work.h"
#include "client/orvanta_repository_factory.h"
#include "client/update_server_home_version_source.h"
#include "client/presentation/app_route_table.h"
#include "client/presentation/orvanta_app_shell.h"
#include "client/presentation/report_year_dialogs.h"
#include "shared/app/year_pair_holder.h"
#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/router/orvanta_router.h"
#include "core/utils/app_error.h"
#include "features/app_user_session/data/local_app_user_auth_backend.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/legacy_import/data/legacy_access_import_flow_service.h"
#include "features/legacy_import/data/legacy_import_work_folders.h"
#include "features/legacy_import/presentation/legacy_access_year_import.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/database/year_database_session_service.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("App");
const QString kSupervisorOnly = QStringLiteral("Нет доступа: действие доступно только управляющему");

// Saves the new settings, closes the pair and opens the new one. When the
// new pair cannot be opened, the year that was open is opened again and its
// settings written back, so the program never goes on without databases.
void reopenPair(const YearDatabaseSessionService &sessions, YearPairHolder &holder, const QString &root,
                const AppRuntimeConfig &previous, const AppRuntimeConfig &next)
{
    // Saved before the pair is touched and outside the try: if saving throws, the open year is
    // still in the holder and nothing has to be undone.
    saveAppRuntimeConfig(root, next);
    std::optional<YearSqliteDatabases> old = holder.take();
    try {
        if (old)
            old->closeBoth();
        holder.set(sessions.openYearDatabasesForConfig(next));
    } catch (...) {
        // The way back has a try of its own, so the first failure is kept here; the caller must
        // learn why the new year did not open, not what went wrong while returning.
        const std::exception_ptr failure = std::current_exception();
        try {
            if (!holder.tryCurrent())
                holder.set(sessions.openYearDatabasesForConfig(previous));
            saveAppRuntimeConfig(root, previous);
        } catch (const std::exception &e) {
            AppLogger::instance().error(QStringLiteral("Не удалось вернуться к открытому году"), kTag, exceptionText(e));
        }
        // Thrown on even when the old year is open again. The caller's error branch depends on it
        // to keep its settings as they were.
        std::rethrow_exception(failure);
    }
}

// The open pair as the legacy import sees it: every touch of it runs on the
// pair's own worker, behind the store calls already queued there; the
// import's thread waits for it.
class ExecutorOpenPair : public LegacyAccessImportOpenPair {
public:
    ExecutorOpenPair(std::shared_ptr<SerialExecutor> executor, std::shared_ptr<YearPairHolder> holder)
        : _executor(std::move(executor)), _holder(std::move(holder))
    {
    }
    void close() override
    {
        const auto holder = _holder;
        // The wait means the files are closed when close() returns. It must not be called from a
        // job of the same executor: that job would wait for one queued behind itself and neither
        // would end.
        _executor->submit([holder] {
            if (std::optional<YearSqliteDatabases> open = holder->take())
                open->closeBoth();
        }).waitForFinished();
    }
    std::optional<YearSqliteDatabases> answering() override
    {
        const auto holder = _holder;
        // Gives the open pair if its main database answers a query, and nothing if no pair is
        // open, main is null or the query throws. The pair is read with tryCurrent, not taken, so
        // the holder keeps it in each of these cases.
        return _executor
            ->submit([holder]() -> std::optional<YearSqliteDatabases> {
                std::optional<YearSqliteDatabases> open = holder->tryCurrent();
                if (!open || !open->main)
                    return std::nullopt;
                try {
                    open->main->rawQuery(QStringLiteral("SELECT 1"));
                } catch (const std::exception &) {
                    return std::nullopt;
                }
                return open;
            })
            .result();
    }

private:
    std::shared_ptr<SerialExecutor> _executor;
    std::shared_ptr<YearPairHolder> _holder;
};

// A callback of the import's thread, run on the UI thread while the root lives.
template <typename T>
std::function<void(T)> onUiThread(QPointer<App> root, std::function<void(T)> callback)
{
    // An empty callback stays empty. Wrapped, it would look callable and then throw
    // std::bad_function_call when the queued call ran.
    if (!callback)
        return {};
    return [root, callback](T value) {
        // Queued to the application object, not to the root, because this runs on the import's
        // thread, where the root could be destroyed between a test and the post. The root is
        // tested inside the queued call, on the UI thread that also destroys it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [root, callback, value] {
                if (root)
                    callback(value);
            },
            Qt::QueuedConnection);
    };
}

// Empties the holder and hands the pair to the caller, who has to set a pair again when done;
// until then a second takePair throws. Used by jobs on the executor, where no other store call can
// run in between.
YearSqliteDatabases takePair(YearPairHolder &holder)
{
    std::optional<YearSqliteDatabases> pair = holder.take();
    if (!pair)
        throw AppError::state(QStringLiteral("Базы данных года не открыты"));
    return *pair;
}

} // namespace

App::App(QString applicationRoot, AppRuntimeConfig settings, YearSqliteDatabases databases,
         bool importLegacyYearOnStart, Environment environment, QWidget *parent)
    : QWidget(parent),
      _applicationRoot(std::move(applicationRoot)),
      _settings(std::move(settings)),
      _environment(std::move(environment)),
      _executor(std::make_shared<SerialExecutor>()),
      _pair(std::make_shared<YearPairHolder>(std::move(databases))),
      _yearSessions(std::make_shared<YearDatabaseSessionService>(_applicationRoot)),
      _adminMode(std::make_shared<AdminModeService>(_settings.adminModePassword)),
      _userSession(std::make_shared<AppUserSessionService>(_executor)),
      _scope(std::make_shared<OrvantaSessionScope>()),
      _context(std::make_shared<AppContext>()),
      _deferredStartWork(std::make_shared<DeferredStartWork>()),
      _layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orvantaLocalApp"));
    _layout->setContentsMargins(0, 0, 0, 0);
    // Hooks the caller left empty get the real dialogs and the real clock, so a caller can replace
    // one of them and keep the rest.
    if (!_environment.askCreateNextYear)
        _environment.askCreateNextYear = &showCreateNextYearDatabaseDialog;
    if (!_environment.showDeleteResult)
        _environment.showDeleteResult = &showDeleteReportYearResultDialog;
    if (!_environment.currentCalendarYear)
        _environment.currentCalendarYear = [] { return QDate::currentDate().year(); };
    if (!_environment.showLegacyImportDialog)
        _environment.showLegacyImportDialog = [](QWidget *view, const OrvantaSessionData &session, int year) {
            showLegacyAccessYearImportDialog(view, session, year);
        };

    // The services go into the root context before the factory runs and before the first shell is
    // built, since the router's own context is a child of this one.
    _context->provide<SerialExecutor>(_executor);
    _context->provide<OrvantaSessionScope>(_scope);
    _context->provide<AdminModeService>(_adminMode);
    _context->provide<AppUserSessionService>(_userSession);
    _context->provide<DeferredStartWork>(_deferredStartWork);
    // Admin mode is the person's, not the window's: it ends with every
    // login and logout and with every year, level or storage opened (each
    // of which starts the session over).
    connect(_userSession.get(), &AppUserSessionService::sessionReplaced, _adminMode.get(),
            &AdminModeService::disableAdminMode);
    _context->provide<PlatformCapabilities>(std::make_shared<PlatformCapabilities>(PlatformCapabilities::local()));
    OrvantaRepositorySources sources;
    // Local mode requires the pair; without it provideBuilders throws. No client is set, as none
    // is used in this mode.
    sources.mode.remote = false;
    sources.pair = _pair;
    sources.applicationRoot = _applicationRoot;
    OrvantaRepositoryFactory::provideBuilders(*_context, sources);
    _context->provide<HomeVersionSource>(
        UpdateServerHomeVersionSource::overLocalYear(_applicationRoot, _settings.updateKey, _pair, _executor));

    // The session data has to be in the scope before rebuild makes the first shell.
    // initializeUserSession in turn needs the users builder, which the factory provided above.
    publishSessionData();
    initializeUserSession();
    rebuild();
    removeAbandonedImportWorkSoon();
    switchPairToWriteAheadLogSoon();
    if (importLegacyYearOnStart)
        openLegacyImportDialogSoon();
}

App::~App()
{
    // Screens first (they may still queue work), then the pair, closed on
    // its own worker behind whatever is queued. The UI thread does not wait
    // for it: the executor is let go on the background pool, which the
    // program finishes before it ends.
    delete _shell;
    // The job gets its own reference to the holder, because it may run when this object and its
    // members are already gone.
    const std::shared_ptr<YearPairHolder> pair = _pair;
    _executor->submit([pair] {
        if (std::optional<YearSqliteDatabases> open = pair->take()) {
            // No one reads the result of this job, so a failure to close is logged here or it
            // would pass unnoticed.
            try {
                open->closeBoth();
            } catch (const std::exception &e) {
                AppLogger::instance().error(QStringLiteral("Не удалось закрыть базы года"), kTag, exceptionText(e));
            }
        }
    });
    SerialExecutor::release(_executor);
}

std::optional<YearSqliteDatabases> App::currentPair() const
{
    return _pair->tryCurrent();
}

OrvantaAppShell *App::shell() const
{
    return _shell;
}

OrvantaRouter *App::router() const
{
    return _shell ? _shell->router() : nullptr;
}

// Names what a router was built for: normalized storage root, year and level joined by a bar. With
// the root /data, the year 2024 and no level it gives "/data|2024|annual"; with level 7 it gives
// "/data|2024|7". Settings outside these three do not change the result and so do not lead to new
// screens. A storage that cannot be resolved counts as an empty root instead of throwing.
QString App::routerIdentityFor(const QString &applicationRoot, const AppRuntimeConfig &settings)
{
    QString root;
    try {
        root = normalizeDatabaseStorageRoot(settings.resolvedActiveEntry(applicationRoot).path, applicationRoot);
    } catch (const std::exception &) {
        root.clear();
    }
    const QString level =
        settings.activeSubReportId ? QString::number(*settings.activeSubReportId) : QStringLiteral("annual");
    return root + QLatin1Char('|') + QString::number(settings.year) + QLatin1Char('|') + level;
}

// Bundles a snapshot of the settings with the operations screens may call. As the settings are
// assigned here once, publishSessionData has to follow a change of _settings. The operations hold
// a guarded pointer: session data kept longer than this widget does nothing when called, and its
// done callback is not run either.
OrvantaSessionData App::sessionData()
{
    OrvantaSessionData data;
    data.applicationRoot = _applicationRoot;
    data.config = _settings;
    QPointer<App> self(this);
    data.switchActive = [self](const QString &root, SessionOperationDone done) {
        if (self)
            self->switchActive(root, std::move(done));
    };
    data.attach = [self](const DatabaseStorageEntry &entry, bool importLegacyYear, std::function<void(bool)> done) {
        if (self)
            self->attach(entry, importLegacyYear, std::move(done));
    };
    data.switchReportYear = [self](QWidget *context, int year, SessionOperationDone done) {
        if (self)
            self->switchReportYear(context, year, std::move(done));
    };
    data.deleteCurrentReportYear = [self](QWidget *context, SessionOperationDone done) {
        if (self)
            self->deleteCurrentReportYear(context, std::move(done));
    };
    data.switchActiveSubReport = [self](std::optional<qint64> levelId, SessionOperationDone done) {
        if (self)
            self->switchActiveSubReport(levelId, std::move(done));
    };
    data.withUserFormDataSuspended = [self](std::function<void()> action, SessionOperationDone done) {
        // The action is passed on inside a job of the executor, off the UI thread, so it must not
        // touch widgets. The three suspending operations differ in the service method they call
        // and share the rest.
        if (self)
            self->runSuspendedPair(
                [action](YearDatabaseSessionService &sessions, const AppRuntimeConfig &config, YearSqliteDatabases pair) {
                    return sessions.withUserFormDataSuspended(action, config, std::move(pair));
                },
                std::move(done));
    };
    data.withSchemaSuspended = [self](std::function<void(const QString &)> action, SessionOperationDone done) {
        if (self)
            self->runSuspendedPair(
                [action](YearDatabaseSessionService &sessions, const AppRuntimeConfig &config, YearSqliteDatabases pair) {
                    return sessions.withSchemaSuspended(action, config, std::move(pair));
                },
                std::move(done));
    };
    data.importLegacyAccessYear = [self](const LegacyAccessYearImportArguments &arguments, SessionOperationDone done) {
        if (self)
            self->importLegacyAccessYear(arguments, std::move(done));
    };
    data.withYearFilesSuspended = [self](std::function<void(const QString &)> action, SessionOperationDone done) {
        if (self)
            self->runSuspendedPair(
                [action](YearDatabaseSessionService &sessions, const AppRuntimeConfig &config, YearSqliteDatabases pair) {
                    return sessions.withYearFilesSuspended(action, config, std::move(pair));
                },
                std::move(done));
    };
    return data;
}

void App::runSuspendedPair(SuspendPair suspend, SessionOperationDone done)
{
    const auto sessions = _yearSessions;
    const auto pair = _pair;
    // Copied on the UI thread, because the job runs later on the worker, when _settings may be
    // changing.
    const AppRuntimeConfig config = _settings;
    runSuspended(
        [sessions, pair, config, suspend]() -> std::optional<QString> {
            SuspendedYearResult result = suspend(*sessions, config, takePair(*pair));
            // The pair in the result goes back into the holder before the error is looked at, so
            // an action that failed with a reported error still leaves databases open for the next
            // store call.
            pair->set(result.databases);
            return result.error ? std::optional<QString>(result.error->fullText()) : std::nullopt;
        },
        std::move(done));
}

void App::publishSessionData()
{
    _scope->setData(sessionData());
}

void App::rebuild()
{
    const QString identity = routerIdentityFor(_applicationRoot, _settings);
    // Settings with the same identity keep the shell, so open screens and their state survive an
    // operation that changed neither root, year nor level.
    if (_shell && identity == _identity)
        return;
    _identity = identity;
    // A scope of its own per router: the router is set on it, and screens
    // of the old router keep theirs until they are gone.
    std::shared_ptr<AppContext> routed = AppContext::childOf(_context);
    std::unique_ptr<OrvantaRouter> router =
        createAppRouter(routed, *_context->get<PlatformCapabilities>());
    // The old shell leaves the layout and is hidden at once, but is deleted through the event
    // loop. The call that led here may have started in one of its screens, and a plain delete
    // would destroy a widget whose handler is still on the stack.
    if (_shell) {
        _layout->removeWidget(_shell);
        _shell->hide();
        _shell->deleteLater();
    }
    _shell = new OrvantaAppShell(routed, std::move(router), this);
    _layout->addWidget(_shell);
    emit routerRebuilt();
}

// Makes a new backend at each call, so the manager password comes from the settings of that
// moment; callers that change the settings must assign them first. The optional then runs after
// userSessionReady and also when the users could not be read, so an operation waiting on it still
// answers its caller.
void App::initializeUserSession(std::function<void()> then)
{
    const auto users = _context->get<RepositoryBuilder<UsersRepository>>();
    auto backend = std::make_shared<LocalAppUserAuthBackend>(appUserLookupOf(*users), _settings.managerPassword);
    QPointer<App> self(this);
    _userSession->initialize(backend, [self, then](const std::optional<QString> &error) {
        if (!self)
            return;
        if (error)
            // The users could not be read: ask for a login rather than wait
            // for ever; the login form then shows what fails.
            self->_userSession->markInitializationFailed();
        emit self->userSessionReady();
        if (then)
            then();
    });
}

bool App::callerIsSupervisor() const
{
    return _userSession->isSupervisor();
}

// Tells the user through a notice and the caller through done, with the same text as the error.
// The widget may be null, either because the operation has none or because it was destroyed
// meanwhile; then done alone carries the refusal.
void App::refuse(QWidget *context, const SessionOperationDone &done)
{
    if (context)
        OrvantaNotice::show(context, kSupervisorOnly);
    if (done)
        done(kSupervisorOnly);
}

// Moves the program to other settings. The pair is exchanged on the executor, behind the store
// calls already queued, and _settings changes after that has succeeded; on failure it keeps the
// previous values, which match the year reopenPair went back to.
void App::reopenWith(const AppRuntimeConfig &next, SessionOperationDone done)
{
    const AppRuntimeConfig previous = _settings;
    const auto sessions = _yearSessions;
    const auto pair = _pair;
    const QString root = _applicationRoot;
    orvanta::async::whenDone(
        _executor->submit([sessions, pair, root, previous, next] { reopenPair(*sessions, *pair, root, previous, next); }),
        this,
        [this, next, done]() {
            _settings = next;
            publishSessionData();
            rebuild();
            // done is held back until the user session has been set up for the new pair, so the
            // caller does not go on while the users are still being read.
            initializeUserSession([done] {
                if (done)
                    done(std::nullopt);
            });
        },
        [this, done](const QString &error) {
            AppLogger::instance().error(QStringLiteral("Не удалось открыть базу данных"), kTag, error);
            // A failed switch can also replace the pair: reopenPair closed the old one and opened
            // the same year as new objects, so stores that borrowed the old databases have to be
            // built again.
            _scope->notifyPairReplaced();
            if (_shell)
                OrvantaNotice::show(_shell, QStringLiteral("Не удалось открыть базу данных: ") + error);
            if (done)
                done(error);
        });
}

void App::switchActive(const QString &storageRoot, SessionOperationDone done)
{
    AppRuntimeConfigChanges changes;
    changes.activeDatabasePath = storageRoot;
    reopenWith(_settings.copyWith(changes), std::move(done));
}

// Adds a storage to the settings and makes it the active one. Answers false, with the settings
// untouched, when the title or path is blank or when the root or title is already listed. Titles
// are compared trimmed, so " Main " collides with "Main".
void App::attach(const DatabaseStorageEntry &entry, bool importLegacyYear, std::function<void(bool)> done)
{
    const QString title = entry.title.trimmed();
    const QString root = normalizeDatabaseStorageRoot(entry.path, _applicationRoot);
    auto answer = [done](bool value) {
        if (done)
            done(value);
    };
    // The path as given is tested besides the normalized root, so a blank path is refused whatever
    // normalizing makes of it.
    if (title.isEmpty() || entry.path.trimmed().isEmpty() || root.isEmpty()) {
        answer(false);
        return;
    }
    for (const DatabaseStorageEntry &existing : _settings.databases) {
        if (databaseStorageRootsEqual(existing.path, root, _applicationRoot) || existing.title.trimmed() == title) {
            answer(false);
            return;
        }
    }
    QList<DatabaseStorageEntry> list = _settings.databases;
    list.append(DatabaseStorageEntry{title, root});
    AppRuntimeConfigChanges changes;
    changes.databases = list;
    changes.activeDatabasePath = root;
    QPointer<App> self(this);
    // The import is offered after the new storage is open, since it works on the storage active at
    // that time. If opening failed, the answer is false and no dialog follows.
    reopenWith(_settings.copyWith(changes), [self, answer, importLegacyYear](const std::optional<QString> &error) {
        answer(!error);
        if (self && !error && importLegacyYear)
            self->openLegacyImportDialogSoon();
    });
}

// An existing year is opened, a missing earlier year is merely reported, and a missing later one
// can be created by a supervisor. With 2024 open and neither file there, 2022 ends in a notice and
// 2025 leads to the question. A missing earlier year and a declined question both reach done
// without an error, so the absence of an error does not prove that the year changed.
void App::switchReportYear(QWidget *context, int year, SessionOperationDone done)
{
    if (year == _settings.year) {
        if (done)
            done(std::nullopt);
        return;
    }
    QString storageRoot;
    try {
        storageRoot = normalizeDatabaseStorageRoot(_settings.resolvedActiveEntry(_applicationRoot).path, _applicationRoot);
    } catch (const std::exception &e) {
        if (done)
            done(exceptionText(e));
        return;
    }
    // The widget that asked may be closed before the file check returns, so it is held by a
    // guarded pointer and tested before use.
    QPointer<QWidget> view(context);
    orvanta::async::whenDone(
        _executor->submit([storageRoot, year] { return yearDatabaseFileExists(storageRoot, year); }), this,
        [this, view, year, done](bool exists) {
            if (exists) {
                AppRuntimeConfigChanges changes;
                changes.year = year;
                reopenWith(_settings.copyWith(changes), done);
                return;
            }
            if (year < _settings.year) {
                if (view)
                    OrvantaNotice::show(view, QStringLiteral("База данных за %1 год не обнаружена").arg(year));
                if (done)
                    done(std::nullopt);
                return;
            }
            // Creating a year copies the catalogue: a supervisor's decision.
            if (!callerIsSupervisor()) {
                refuse(view, done);
                return;
            }
            if (!view) {
                if (done)
                    done(std::nullopt);
                return;
            }
            const std::optional<bool> answer = _environment.askCreateNextYear(view, year);
            // A dialog closed without an answer counts as a refusal: an empty optional differs
            // from true just as false does.
            if (answer != true) {
                if (done)
                    done(std::nullopt);
                return;
            }
            cloneToYear(view, year, done);
        },
        [done](const QString &error) {
            if (done)
                done(error);
        });
}

void App::cloneToYear(QWidget *context, int year, SessionOperationDone done)
{
    // Checked again although switchReportYear has asked already: the question dialog stood open in
    // between, and the session may have changed meanwhile.
    if (!callerIsSupervisor()) {
        refuse(context, done);
        return;
    }
    QPointer<QWidget> view(context);
    const auto sessions = _yearSessions;
    const auto pair = _pair;
    const AppRuntimeConfig config = _settings;
    orvanta::async::whenDone(
        _executor->submit([sessions, pair, config, year] {
            // The pair is out of the holder while the year is copied. On success the pair of the
            // new year takes its place; on failure the current year is opened afresh from config,
            // because the copy may have closed the pair it was given.
            YearSqliteDatabases open = takePair(*pair);
            try {
                pair->set(sessions->cloneCurrentYearToNewYear(config, open, year));
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                try {
                    pair->set(sessions->openYearDatabasesForConfig(config));
                } catch (const std::exception &e) {
                    AppLogger::instance().error(QStringLiteral("Не удалось открыть текущий год снова"), kTag,
                                                exceptionText(e));
                }
                std::rethrow_exception(failure);
            }
        }),
        this,
        [this, year, done]() {
            AppRuntimeConfigChanges changes;
            changes.year = year;
            // Assigned before the calls below, which read _settings: the published data, the
            // router's identity and the password given to the login backend come from it.
            _settings = _settings.copyWith(changes);
            publishSessionData();
            rebuild();
            // The copy carries the users of the year it came from: whoever
            // opens it logs in like in any other year with users.
            initializeUserSession([done] {
                if (done)
                    done(std::nullopt);
            });
        },
        [this, view, year, done](const QString &error) {
            _scope->notifyPairReplaced();
            if (view)
                OrvantaNotice::show(view, QStringLiteral("Не удалось подготовить базу на %1 год: %2").arg(year).arg(error));
            if (done)
                done(std::nullopt);
        });
}

void App::deleteCurrentReportYear(QWidget *context, SessionOperationDone done)
{
    if (!callerIsSupervisor()) {
        refuse(context, done);
        return;
    }
    QPointer<QWidget> view(context);
    const auto sessions = _yearSessions;
    const auto pair = _pair;
    const AppRuntimeConfig config = _settings;
    // Read here so the job gets a plain number and does not call a hook of _environment from the
    // worker.
    const int calendarYear = _environment.currentCalendarYear();
    orvanta::async::whenDone(
        _executor->submit([sessions, pair, config, calendarYear] {
            DeleteCurrentYearResult result =
                sessions->deleteCurrentYearAndReopen(config, takePair(*pair), calendarYear);
            // Put back whether or not the result carries an error, since the result brings the
            // databases that are to be used from now on.
            pair->set(result.databases);
            return result;
        }),
        this,
        [this, view, done](DeleteCurrentYearResult result) {
            if (view) {
                // A failed deletion can arrive as an ordinary result with its error set. The user
                // sees a different message then, but the steps below are the same, because config
                // and databases in the result belong together either way.
                if (result.error)
                    OrvantaNotice::show(view, QStringLiteral("Не удалось удалить базу %1 года: %2")
                                                  .arg(result.deletedYear)
                                                  .arg(result.error->message()));
                else
                    _environment.showDeleteResult(view, result.createdNewCalendarYear, result.deletedYear,
                                                  result.config.year);
            }
            _settings = result.config;
            publishSessionData();
            rebuild();
            // Needed besides rebuild. If the deletion failed and the result names the same year,
            // the identity is unchanged and the shell stays, while its screens may still hold
            // stores over the pair that was handed in.
            _scope->notifyPairReplaced();
            initializeUserSession([done] {
                if (done)
                    done(std::nullopt);
            });
        },
        [this, done](const QString &error) {
            AppLogger::instance().error(QStringLiteral("Не удалось удалить год"), kTag, error);
            if (done)
                done(error);
        });
}

void App::switchActiveSubReport(std::optional<qint64> levelId, SessionOperationDone done)
{
    // Two empty values are equal, so asking for the annual level while it is active ends here
    // without closing the databases.
    if (levelId == _settings.activeSubReportId) {
        if (done)
            done(std::nullopt);
        return;
    }
    AppRuntimeConfigChanges changes;
    // Going back to the annual level has a flag of its own. A levelId of 7 sets the id to 7; an
    // empty levelId sets clearActiveSubReportId, as leaving the id unset would not say that it
    // should be removed.
    if (levelId)
        changes.activeSubReportId = *levelId;
    else
        changes.clearActiveSubReportId = true;
    reopenWith(_settings.copyWith(changes), std::move(done));
}

// Common end of the suspending operations. The scope is told of a replaced pair on success, on a
// reported error and on a thrown one, because the work took the pair out in all three. Settings
// and shell stay as they are, since the year does not change.
void App::runSuspended(std::function<std::optional<QString>()> work, SessionOperationDone done)
{
    orvanta::async::whenDone(
        _executor->submit(std::move(work)), this,
        [this, done](std::optional<QString> error) {
            _scope->notifyPairReplaced();
            if (done)
                done(error);
        },
        [this, done](const QString &error) {
            _scope->notifyPairReplaced();
            if (done)
                done(error);
        });
}

void App::switchPairToWriteAheadLogSoon()
{
    // The start-up opens the pair in the journal mode its files were left
    // in; the switch writes and syncs both files, which showing the home
    // screen does not need. Behind whatever the home queued on the executor.
    _deferredStartWork->whenHomeShown([executor = _executor, pair = _pair] {
        // The pair is looked up when the job runs, not when it is queued: if another year was
        // opened in the meantime, that one is switched, and with no pair open there is nothing to
        // do.
        executor->submit([pair] {
            std::optional<YearSqliteDatabases> open = pair->tryCurrent();
            if (!open)
                return;
            try {
                open->switchToWriteAheadLog();
            } catch (const std::exception &e) {
                // The files still work in their rollback journal; the next
                // open tries again.
                AppLogger::instance().warning(QStringLiteral("Не удалось перевести базы года в режим WAL: ")
                                                  + exceptionText(e),
                                              kTag);
            }
        });
    });
}

void App::removeAbandonedImportWorkSoon()
{
    // The roots are collected here on the UI thread and passed by value, so the later work does
    // not read _settings from another thread.
    QStringList roots;
    for (const DatabaseStorageEntry &entry : _settings.databases)
        roots.append(normalizeDatabaseStorageRoot(entry.path, _applicationRoot));
    try {
        // The active storage is added as well, for the case that the list does not hold it; if it
        // does, its root appears twice.
        roots.append(normalizeDatabaseStorageRoot(_settings.resolvedActiveEntry(_applicationRoot).path, _applicationRoot));
    } catch (const std::exception &) {
        // No active storage: the configured ones are all there is to look at.
    }
    // Off the UI thread: removing a left-over build can take a moment. And
    // only once the home screen is up: listing the temporary folder (which
    // may hold thousands of entries) is no part of showing it.
    _deferredStartWork->whenHomeShown([roots, temporary = QDir::tempPath()] {
        // Kept off the pair's executor, where a long removal would hold up the store calls queued
        // behind it.
        orvanta::async::submit([roots, temporary] { removeAbandonedImportWork(roots, temporary); });
    });
}

void App::importLegacyAccessYear(const LegacyAccessYearImportArguments &arguments, SessionOperationDone done)
{
    // Importing replaces a year's catalogue and values: a supervisor's decision.
    if (!callerIsSupervisor()) {
        // This operation gets no widget to show a notice on, so the refusal reaches the caller
        // through done alone.
        refuse(nullptr, done);
        return;
    }
    if (!_legacyImport)
        _legacyImport = std::make_shared<LegacyAccessImportFlowService>(_applicationRoot, _yearSessions);
    QPointer<App> self(this);
    LegacyAccessImportRequest request;
    request.dataYear = arguments.dataYear;
    request.legacyDirectoryPath = arguments.legacyDirectoryPath;
    request.targetYear = arguments.targetYear;
    request.replaceExistingYear = arguments.replaceExistingYear;
    // The importer reports from its own thread, while the callbacks may update widgets; the
    // wrapper carries them over to the UI thread.
    request.onAccessImportProgress = onUiThread<int>(self, arguments.onAccessImportProgress);
    request.onAccessImportStage = onUiThread<QString>(self, arguments.onAccessImportStage);
    const auto flow = _legacyImport;
    const auto openPair = std::make_shared<ExecutorOpenPair>(_executor, _pair);
    const AppRuntimeConfig settings = _settings;
    // The import runs on a thread of its own: the dump may take minutes, and
    // the pair's worker keeps serving the open year meanwhile.
    orvanta::async::whenDone(
        orvanta::async::submit(
            [flow, settings, openPair, request] { return flow->importYear(settings, *openPair, request); }),
        this,
        [this, done](LegacyAccessImportFlowOutcome outcome) {
            // The import has ended with a pair to use, but the holder is filled through the
            // executor, in turn with the work queued there. Settings and screens follow after
            // that, so no new screen asks for a pair that is not in the holder yet.
            const auto pair = _pair;
            const YearSqliteDatabases databases = outcome.databases;
            orvanta::async::whenDone(
                _executor->submit([pair, databases] { pair->set(databases); }), this,
                [this, done, outcome]() {
                    // Taken over before the error is looked at: after a failed import the outcome
                    // still brings a config with its databases, and the settings have to match the
                    // pair just set.
                    _settings = outcome.config;
                    publishSessionData();
                    _scope->notifyPairReplaced();
                    QPointer<App> root(this);
                    // Put off to a later turn of the event loop, so the scope's listeners and the
                    // rest of this handler finish before the shell can be replaced under them.
                    QTimer::singleShot(0, this, [root] {
                        if (root)
                            root->rebuild();
                    });
                    // A failed import ends here with its text and leaves the user session alone.
                    // The finished one goes on to set the session up again, reading the users from
                    // the pair now open.
                    if (outcome.error) {
                        const QString text = outcome.error->fullText();
                        AppLogger::instance().error(QStringLiteral("Импорт Access не выполнен: ") + text,
                                                    QStringLiteral("AccessImport"), text);
                        if (done)
                            done(text);
                        return;
                    }
                    AppLogger::instance().info(QStringLiteral("Импорт Access завершён: год %1, %2 ms")
                                                   .arg(outcome.config.year)
                                                   .arg(outcome.elapsedMs),
                                               QStringLiteral("AccessImport"));
                    initializeUserSession([done] {
                        if (done)
                            done(std::nullopt);
                    });
                },
                [done](const QString &error) {
                    if (done)
                        done(error);
                });
        },
        [this, done](const QString &error) {
            // Not even the previous year could be opened again.
            AppLogger::instance().error(QStringLiteral("Импорт Access не выполнен: ") + error,
                                        QStringLiteral("AccessImport"), error);
            _scope->notifyPairReplaced();
            if (done)
                done(error);
        });
}

// Opens the import dialog when three things hold: the user session is set up, so the role can be
// judged; the current event has been handled; and the window is visible. Whichever is missing is
// waited for.
void App::openLegacyImportDialogSoon()
{
    QPointer<App> self(this);
    auto open = [self] {
        QTimer::singleShot(0, self, [self] {
            if (!self)
                return;
            // During start-up the window may not be shown yet. The request is then kept in the
            // flag, and showEvent takes it up.
            if (!self->isVisible()) {
                self->_legacyImportDialogPending = true;
                return;
            }
            self->openLegacyImportDialog();
        });
    };
    if (_userSession->isInitialized()) {
        open();
        return;
    }
    // The handler has to disconnect itself, yet its connection exists only after connect returns,
    // so both share a handle that is filled in afterwards. Without the disconnect, each later
    // userSessionReady, such as the one after a change of year, would open the dialog again.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &App::userSessionReady, this, [connection, open] {
        QObject::disconnect(*connection);
        open();
    });
}

void App::openLegacyImportDialog()
{
    // Cleared before the dialog opens, so a show event that comes while it is up, or a timer
    // already queued by one, does not open a second.
    _legacyImportDialogPending = false;
    // importLegacyAccessYear makes the same check; done here too, it spares the user a form whose
    // import would be refused.
    if (!callerIsSupervisor()) {
        OrvantaNotice::show(this, kSupervisorOnly);
        return;
    }
    _environment.showLegacyImportDialog(this, sessionData(), _settings.year);
}

void App::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_legacyImportDialogPending) {
        QPointer<App> self(this);
        // Opened on a later turn, once the show event has been dealt with. The flag is read again
        // there because two show events can queue two timers: the first one clears it and the
        // second finds nothing to do.
        QTimer::singleShot(0, this, [self] {
            if (self && self->_legacyImportDialogPending)
                self->openLegacyImportDialog();
        });
    }
}
