#include "client/presentation/orvanta_desktop_remote_app.h"

#include "shared/presentation/notice/orvanta_notice.h"
#include <QPushButton>
#include <QMessageBox>
#include "client/app_user_lookup_of_users.h"
#include "client/orvanta_repository_factory.h"
#include "client/update_server_home_version_source.h"
#include "client/platform_capabilities.h"
#include "client/presentation/app_route_table.h"
#include "client/presentation/orvanta_app_shell.h"
#include "client/presentation/program_apply_notice_dialog.h"
#include "shared/presentation/widgets/server_connection_lost_view.h"
#include "client/presentation/startup_progress_view.h"
#include "client/remote_session_wire.h"
#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/router/orvanta_router.h"
#include "core/utils/app_error.h"
#include "features/app_user_session/data/remote_app_user_auth_backend.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/session/data/session_wire.h"
#include "features/updates/data/year_pack_meta_store.h"
#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/api/server_connection_error.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/services/logging/app_logger.h"

#include <QApplication>
#include <QStackedLayout>
#include <QTimer>

namespace {

const QString kRemoteSupervisorOnly = QStringLiteral("Нет доступа: действие доступно только управляющему");

std::optional<bool> askCreateEmptyRemoteYear(QWidget *parent, int year)
{
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Новый отчётный год на сервере"));
    box.setText(QStringLiteral("На сервере нет базы за %1 год.").arg(year));
    box.setInformativeText(QStringLiteral("Год начнётся пустым: отчётные формы, контроли и справочники текущего года "
                                          "в него не переносятся. Создать базу %1 года на сервере?")
                               .arg(year));
    box.setIcon(QMessageBox::Question);
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    QPushButton *create = box.addButton(QStringLiteral("Создать"), QMessageBox::AcceptRole);
    box.setDefaultButton(cancel);
    box.exec();
    if (box.clickedButton() == create)
        return true;
    return box.clickedButton() == cancel ? std::optional<bool>(false) : std::nullopt;
}

} // namespace

namespace {

const QString kTag = QStringLiteral("DesktopRemote");

// The outcome of work on the executor that may have failed for want of the server.
struct RemoteOutcome {
    std::optional<JsonHolder> answer;
    std::optional<QString> error;
    bool connectionError = false;
};

RemoteOutcome callServer(const std::function<JsonHolder()> &call)
{
    RemoteOutcome outcome;
    try {
        outcome.answer = call();
    } catch (const std::exception &e) {
        outcome.error = exceptionText(e);
        outcome.connectionError = isServerConnectionError(e);
    }
    return outcome;
}

} // namespace

OrvantaDesktopRemoteApp::OrvantaDesktopRemoteApp(QString applicationRoot, AppRuntimeConfig localSettings,
                                                 std::shared_ptr<OrvantaApiClient> apiClient,
                                                 std::optional<QString> programApplyNotice, Environment environment,
                                                 QWidget *parent)
    : QWidget(parent),
      _applicationRoot(std::move(applicationRoot)),
      _localSettings(std::move(localSettings)),
      _apiClient(std::move(apiClient)),
      _programApplyNotice(std::move(programApplyNotice)),
      _environment(std::move(environment)),
      _executor(std::make_shared<SerialExecutor>()),
      _adminMode(std::make_shared<AdminModeService>(_localSettings.adminModePassword)),
      _userSession(std::make_shared<AppUserSessionService>(_executor)),
      _scope(std::make_shared<OrvantaSessionScope>()),
      _context(std::make_shared<AppContext>())
{
    setObjectName(QStringLiteral("orvantaDesktopRemoteApp"));
    if (!_environment.showProgramApplyNotice)
        _environment.showProgramApplyNotice = &showProgramApplyNoticeDialog;
    if (!_environment.decideVersionGate)
        _environment.decideVersionGate = [](OrvantaApiClient &api, const QString &root, bool serviceManager) {
            return ProgramVersionAlignGate::decide(api, root, serviceManager);
        };
    _context->provide<SerialExecutor>(_executor);
    _context->provide<OrvantaSessionScope>(_scope);
    _context->provide<AdminModeService>(_adminMode);
    _context->provide<AppUserSessionService>(_userSession);
    _context->provide<OrvantaApiClient>(_apiClient);
    _context->provide<PlatformCapabilities>(std::make_shared<PlatformCapabilities>(PlatformCapabilities::remote()));
    OrvantaRepositorySources sources;
    sources.mode.remote = true;
    sources.apiClient = _apiClient;
    sources.applicationRoot = _applicationRoot;
    OrvantaRepositoryFactory::provideBuilders(*_context, sources);
    _context->provide<HomeVersionSource>(UpdateServerHomeVersionSource::overServer(
        _localSettings.updateKey, _context->get<RepositoryBuilder<YearPackMetaStore>>()));

    _stack = new QStackedLayout(this);
    _progress = new StartupProgressView(QStringLiteral("Подождите, подключение к серверу…"), this);
    _progress->setObjectName(QStringLiteral("remoteConnectingView"));
    _stack->addWidget(_progress);

    // Admin mode is the person's, not the window's: it ends with every
    // login and logout and with every year, level or storage switched to.
    connect(_userSession.get(), &AppUserSessionService::sessionReplaced, _adminMode.get(),
            &AdminModeService::disableAdminMode);
    connect(_userSession.get(), &AppUserSessionService::changed, this, [this] {
        if (!_userSession->currentSession()) {
            // Whoever logs in next works in a session of their own.
            _serverSettings.reset();
            _gate.reset();
            publishSessionData();
        }
        afterLogin();
        updateDisplay();
    });
    publishSessionData();
    updateDisplay();
    connectToServer(false, {});
}

OrvantaDesktopRemoteApp::~OrvantaDesktopRemoteApp()
{
    _apiClient->setUnauthorizedCallback({});
    _apiClient->setConnectionLostCallback({});
    delete _shell;
    _executor->drain();
}

OrvantaAppShell *OrvantaDesktopRemoteApp::shell() const
{
    return _shell;
}

OrvantaRouter *OrvantaDesktopRemoteApp::router() const
{
    return _shell ? _shell->router() : nullptr;
}

ServerConnectionLostView *OrvantaDesktopRemoteApp::connectionLostView() const
{
    if (_standaloneLost)
        return _standaloneLost;
    if (_shell)
        return qobject_cast<ServerConnectionLostView *>(_shell->cover());
    return nullptr;
}

void OrvantaDesktopRemoteApp::connectToServer(bool isRetry, std::function<void(bool)> done)
{
    QPointer<OrvantaDesktopRemoteApp> self(this);
    // The client reports on its request's thread; act on the UI thread.
    _apiClient->setUnauthorizedCallback([self] {
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->onUnauthorized();
        }, Qt::QueuedConnection);
    });
    _apiClient->setConnectionLostCallback([self](const HttpClientError &error) {
        const QString text = exceptionText(error);
        QMetaObject::invokeMethod(qApp, [self, text] {
            if (self)
                self->onConnectionLost(text);
        }, Qt::QueuedConnection);
    });

    auto finish = [self, isRetry, done](std::optional<QString> error) {
        if (!self)
            return;
        if (error) {
            AppLogger::instance().error(QStringLiteral("Не удалось подключиться к серверу"), kTag, *error);
            self->_connectionMessage = serverConnectionUserMessage(self->_localSettings.serverClient.url);
        } else if (!isRetry) {
            self->_connectionMessage.reset();
        }
        self->_connecting = false;
        if (!error)
            self->_ready = true;
        self->updateDisplay();
        if (done)
            done(!error);
    };
    auto users = *_context->get<RepositoryBuilder<UsersRepository>>();
    auto backend = std::make_shared<RemoteAppUserAuthBackend>(_apiClient, appUserLookupOf(users));
    _userSession->initialize(backend, [self, finish](const std::optional<QString> &error) {
        if (!self)
            return;
        if (error) {
            finish(error);
            return;
        }
        if (!self->_userSession->currentSession()) {
            finish(std::nullopt);
            return;
        }
        const auto api = self->_apiClient;
        self->_loadingSession = true;
        orvanta::async::whenDone(
            self->_executor->submit([api] { return callServer([api] { return api->sessionValue(); }); }), self.data(),
            [self, finish](RemoteOutcome outcome) {
                self->_loadingSession = false;
                if (outcome.error) {
                    finish(outcome.error);
                    return;
                }
                self->_serverSettings = sessionFromJson(**outcome.answer, self->_localSettings);
                self->publishSessionData();
                emit self->serverSettingsChanged();
                finish(std::nullopt);
                // A login restored from the stored token is checked too: the
                // server may run another program (it may also have been
                // updated while the connection was lost).
                self->runVersionCheck();
            },
            [self, finish](const QString &error) {
                self->_loadingSession = false;
                finish(error);
            });
    });
}

void OrvantaDesktopRemoteApp::afterLogin()
{
    if (!_userSession->currentSession() || _serverSettings || _connectionMessage || _connecting || _loadingSession)
        return;
    _loadingSession = true;
    QPointer<OrvantaDesktopRemoteApp> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (!self->_userSession->currentSession()) {
            self->_loadingSession = false;
            self->_serverSettings.reset();
            self->_gate.reset();
            self->updateDisplay();
            return;
        }
        const auto api = self->_apiClient;
        orvanta::async::whenDone(
            self->_executor->submit([api] { return callServer([api] { return api->sessionValue(); }); }), self.data(),
            [self](RemoteOutcome outcome) {
                self->_loadingSession = false;
                if (outcome.error) {
                    AppLogger::instance().error(QStringLiteral("Не удалось загрузить сессию"), kTag, *outcome.error);
                    if (outcome.connectionError)
                        self->onConnectionLost(*outcome.error);
                    return;
                }
                if (!self->_userSession->currentSession())
                    return;
                self->_serverSettings = sessionFromJson(**outcome.answer, self->_localSettings);
                self->publishSessionData();
                emit self->serverSettingsChanged();
                self->runVersionCheck();
                self->updateDisplay();
            },
            [self](const QString &error) {
                self->_loadingSession = false;
                AppLogger::instance().error(QStringLiteral("Не удалось загрузить сессию"), kTag, error);
            });
    });
}

void OrvantaDesktopRemoteApp::runVersionCheck()
{
    if (_checkingVersions || !_userSession->currentSession())
        return;
    _checkingVersions = true;
    const auto api = _apiClient;
    const auto decide = _environment.decideVersionGate;
    const QString root = _applicationRoot;
    const bool manager = _userSession->isServiceManager();
    orvanta::async::whenDone(
        _executor->submit([api, decide, root, manager] { return decide(*api, root, manager); }), this,
        [this, manager](ProgramAlignDecision decision) {
            _checkingVersions = false;
            if (decision.isServerBehind() && !manager)
                AppLogger::instance().info(QStringLiteral("Сервер (%1) старее клиента (%2); обновление сервера "
                                                          "доступно только manager")
                                               .arg(decision.serverVersion().value_or(QString()),
                                                    decision.clientVersion().value_or(QString())),
                                           QStringLiteral("ProgramSync"));
            if (decision.alignGate() != _gate) {
                _gate = decision.alignGate();
                // A gate of other versions starts afresh.
                if (_gateView) {
                    _stack->removeWidget(_gateView);
                    _gateView->deleteLater();
                    _gateView = nullptr;
                }
            }
            updateDisplay();
        },
        [this](const QString &error) {
            _checkingVersions = false;
            AppLogger::instance().warning(QStringLiteral("Проверка версии сервера: ") + error,
                                          QStringLiteral("ProgramSync"));
        });
}

void OrvantaDesktopRemoteApp::onUnauthorized()
{
    // Reported by a request of a session that has ended since: a login
    // after it stored a token of its own, and that session stays.
    if (_apiClient->accessToken())
        return;
    _userSession->markUnauthorized();
    _serverSettings.reset();
    publishSessionData();
    updateDisplay();
}

void OrvantaDesktopRemoteApp::onConnectionLost(const QString &error)
{
    AppLogger::instance().error(QStringLiteral("Потеряно соединение с сервером"), kTag, error);
    if (_connectionMessage || _connecting || _retrying)
        return;
    _ready = true;
    _connectionMessage = serverConnectionUserMessage(_localSettings.serverClient.url);
    updateDisplay();
}

void OrvantaDesktopRemoteApp::retry(std::function<void()> ended)
{
    if (ended)
        _retryWaiters.append(std::move(ended));
    if (_retrying)
        return;
    _retrying = true;
    const auto api = _apiClient;
    QPointer<OrvantaDesktopRemoteApp> self(this);
    orvanta::async::whenDone(
        _executor->submit([api] { api->resetAfterConnectionRestored(); }), this,
        [self]() {
            self->connectToServer(true, [self](bool ok) {
                if (!self)
                    return;
                if (ok)
                    // The screens stay as they were under the cover: an open
                    // table keeps what was typed and sends it again.
                    self->_connectionMessage.reset();
                self->_retrying = false;
                self->updateDisplay();
                const auto waiters = std::move(self->_retryWaiters);
                self->_retryWaiters.clear();
                for (const auto &w : waiters)
                    w();
            });
        },
        [self](const QString &) {
            self->_retrying = false;
            const auto waiters = std::move(self->_retryWaiters);
            self->_retryWaiters.clear();
            for (const auto &w : waiters)
                w();
        });
}

OrvantaSessionData OrvantaDesktopRemoteApp::sessionData()
{
    OrvantaSessionData data;
    data.applicationRoot = _applicationRoot;
    AppRuntimeConfig config = _serverSettings.value_or(_localSettings);
    config.serverClient = _localSettings.serverClient;
    data.config = config;
    QPointer<OrvantaDesktopRemoteApp> self(this);
    auto current = [self]() {
        AppRuntimeConfig c = self->_serverSettings.value_or(self->_localSettings);
        c.serverClient = self->_localSettings.serverClient;
        return c;
    };
    data.switchActive = [self, current](const QString &root, SessionOperationDone done) {
        if (!self)
            return;
        AppRuntimeConfigChanges changes;
        changes.activeDatabasePath = root;
        self->patchSession(current().copyWith(changes), std::move(done));
    };
    // Storages are not attached from a remote client.
    data.attach = [](const DatabaseStorageEntry &, bool, std::function<void(bool)> done) {
        if (done)
            done(false);
    };
    data.switchReportYear = [self](QWidget *context, int year, SessionOperationDone done) {
        if (self)
            self->switchReportYear(context, year, std::move(done));
    };
    // The year files are the server's: nothing is deleted or suspended from here.
    data.deleteCurrentReportYear = [](QWidget *, SessionOperationDone done) {
        if (done)
            done(std::nullopt);
    };
    // A legacy year is built from files of this machine into local year files.
    data.importLegacyAccessYear = [](const LegacyAccessYearImportArguments &, SessionOperationDone done) {
        if (done)
            done(QStringLiteral("Импорт Access недоступен при подключении к серверу"));
    };
    data.switchActiveSubReport = [self, current](std::optional<qint64> levelId, SessionOperationDone done) {
        if (!self)
            return;
        AppRuntimeConfigChanges changes;
        if (levelId)
            changes.activeSubReportId = *levelId;
        else
            changes.clearActiveSubReportId = true;
        self->patchSession(current().copyWith(changes), std::move(done));
    };
    data.withUserFormDataSuspended = [self](std::function<void()> action, SessionOperationDone done) {
        if (!self)
            return;
        orvanta::async::whenDone(
            self->_executor->submit(std::move(action)), self.data(),
            [done]() {
                if (done)
                    done(std::nullopt);
            },
            [done](const QString &error) {
                if (done)
                    done(error);
            });
    };
    data.withSchemaSuspended = [](std::function<void(const QString &)>, SessionOperationDone done) {
        if (done)
            done(std::nullopt);
    };
    data.withYearFilesSuspended = [](std::function<void(const QString &)>, SessionOperationDone done) {
        if (done)
            done(std::nullopt);
    };
    return data;
}

void OrvantaDesktopRemoteApp::switchReportYear(QWidget *context, int year, SessionOperationDone done)
{
    const AppRuntimeConfig held = _serverSettings.value_or(_localSettings);
    if (year == held.year) {
        if (done)
            done(std::nullopt);
        return;
    }
    QPointer<QWidget> view(context);
    const auto api = _apiClient;
    QPointer<OrvantaDesktopRemoteApp> self(this);
    orvanta::async::whenDone(
        _executor->submit([api] { return sessionYearsFromJson(*api->sessionYearsValue()); }), this,
        [self, view, year, done](QList<int> years) {
            AppRuntimeConfigChanges changes;
            changes.year = year;
            AppRuntimeConfig requested = self->_serverSettings.value_or(self->_localSettings);
            requested.serverClient = self->_localSettings.serverClient;
            requested = requested.copyWith(changes);
            if (years.contains(year)) {
                self->patchSession(requested, done);
                return;
            }
            // A year the server lacks starts empty: a supervisor's decision
            // (the server refuses anybody else), taken knowingly.
            if (!self->_userSession->isSupervisor()) {
                if (view)
                    OrvantaNotice::show(view, kRemoteSupervisorOnly);
                if (done)
                    done(kRemoteSupervisorOnly);
                return;
            }
            const std::optional<bool> answer =
                !view ? std::nullopt
                      : (self->_environment.askCreateEmptyYear ? self->_environment.askCreateEmptyYear(view, year)
                                                               : askCreateEmptyRemoteYear(view, year));
            if (answer != true) {
                if (done)
                    done(std::nullopt);
                return;
            }
            self->patchSession(requested, done);
        },
        [done](const QString &error) {
            if (done)
                done(error);
        });
}

void OrvantaDesktopRemoteApp::patchSession(const AppRuntimeConfig &requested, SessionOperationDone done)
{
    const AppRuntimeConfig held = _serverSettings.value_or(_localSettings);
    const JsonHolder patch = remoteSessionPatchBody(requested, held);
    const auto api = _apiClient;
    AppRuntimeConfig base = requested;
    base.serverClient = _localSettings.serverClient;
    orvanta::async::whenDone(
        _executor->submit([api, patch] { return api->patchSessionValue(patch); }), this,
        [this, base, done](JsonHolder answer) {
            _serverSettings = sessionFromJson(*answer, base);
            _adminMode->disableAdminMode();
            publishSessionData();
            emit serverSettingsChanged();
            if (done)
                done(std::nullopt);
        },
        [done](const QString &error) {
            if (done)
                done(error);
        });
}

void OrvantaDesktopRemoteApp::publishSessionData()
{
    _scope->setData(sessionData());
}

void OrvantaDesktopRemoteApp::updateDisplay()
{
    scheduleProgramApplyNotice();
    QWidget *show = _progress;
    if (_connectionMessage && !_ready) {
        if (!_standaloneLost) {
            QPointer<OrvantaDesktopRemoteApp> self(this);
            _standaloneLost = new ServerConnectionLostView(
                *_connectionMessage,
                [self](std::function<void()> ended) {
                    if (self)
                        self->retry(std::move(ended));
                },
                _environment.retryIntervalMs, this);
            _stack->addWidget(_standaloneLost);
        }
        show = _standaloneLost;
    } else if (!_connecting || _ready) {
        if (_standaloneLost) {
            _stack->removeWidget(_standaloneLost);
            _standaloneLost->deleteLater();
            _standaloneLost = nullptr;
        }
        if (_gate && _userSession->currentSession()) {
            if (!_gateView) {
                _gateView = new ProgramVersionAlignGate(_apiClient, *_gate, _environment.alignGate, this);
                _stack->addWidget(_gateView);
            }
            show = _gateView;
        } else {
            if (_gateView) {
                _stack->removeWidget(_gateView);
                _gateView->deleteLater();
                _gateView = nullptr;
            }
            if (!_shell) {
                std::shared_ptr<AppContext> routed = AppContext::childOf(_context);
                std::unique_ptr<OrvantaRouter> router = createAppRouter(routed, PlatformCapabilities::remote());
                _shell = new OrvantaAppShell(routed, std::move(router), this);
                _stack->addWidget(_shell);
            }
            const bool covered = _connectionMessage.has_value();
            const bool hasCover = qobject_cast<ServerConnectionLostView *>(_shell->cover()) != nullptr;
            if (covered && !hasCover) {
                QPointer<OrvantaDesktopRemoteApp> self(this);
                _shell->setCover(new ServerConnectionLostView(
                    *_connectionMessage,
                    [self](std::function<void()> ended) {
                        if (self)
                            self->retry(std::move(ended));
                    },
                    _environment.retryIntervalMs));
            } else if (!covered && hasCover) {
                _shell->setCover(nullptr);
            }
            show = _shell;
        }
    }
    if (_stack->currentWidget() != show)
        _stack->setCurrentWidget(show);
    emit displayChanged();
}

void OrvantaDesktopRemoteApp::scheduleProgramApplyNotice()
{
    const QString notice = _programApplyNotice.value_or(QString()).trimmed();
    if (notice.isEmpty() || _noticeScheduled)
        return;
    _noticeScheduled = true;
    QPointer<OrvantaDesktopRemoteApp> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (!self->isVisible()) {
            // Not on screen yet: a later display change schedules it again.
            self->_noticeScheduled = false;
            return;
        }
        self->_environment.showProgramApplyNotice(self, *self->_programApplyNotice);
    });
}
