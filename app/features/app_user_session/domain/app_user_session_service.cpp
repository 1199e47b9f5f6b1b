/*
 * Holds the login state and moves it through start, login, logout and refusal. Backend calls are
 * submitted to the executor, and their answers come back to callbacks that update the fields
 * before the signals go out, so listeners read the new state. A generation number, raised by
 * initialize(), ties an answer to the backend it was asked of. What a logged-out state demands is
 * decided in one place, loginRequiredWhenLoggedOut().
 */
#include "features/app_user_session/domain/app_user_session_service.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "shared/services/logging/app_logger.h"

namespace {
const QString kTag = QStringLiteral("AppUserSession");
}

AppUserSessionService::AppUserSessionService(std::shared_ptr<SerialExecutor> executor, QObject *parent)
    : QObject(parent), _executor(std::move(executor))
{
}

void AppUserSessionService::initialize(std::shared_ptr<AppUserAuthBackend> backend,
                                       std::function<void(const std::optional<QString> &)> done)
{
    // Two calls in a row take, say, 1 and 2: the answer carrying 1 then finds 2 in the field and
    // is dropped without calling its done.
    const quint64 generation = ++_generation;
    _backend = backend;
    const bool wasInitialized = _initialized;
    _initialized = false;
    emit sessionReplaced();
    // On the first call the service was uninitialised already, so there is no change to announce.
    if (wasInitialized)
        emit changed();
    orvanta::async::whenDone(
        _executor->submit([backend] { return backend->start(); }), this,
        [this, generation, done](AppUserAuthBackend::Start start) {
            if (generation != _generation)
                return;
            _session = start.session;
            _hasUsers = start.hasUsers;
            _loginRequired = !_session.has_value();
            _initialized = true;
            emit changed();
            if (done)
                done(std::nullopt);
        },
        [this, generation, done](const QString &error) {
            if (generation != _generation)
                return;
            AppLogger::instance().error(QStringLiteral("Не удалось определить пользователя сессии"), kTag, error);
            if (done)
                done(error);
        });
}

void AppUserSessionService::login(const QString &login, const QString &password, std::function<void(LoginAnswer)> done)
{
    // The job holds its own reference, so a later initialize() cannot destroy the backend while
    // the check runs.
    const std::shared_ptr<AppUserAuthBackend> backend = _backend;
    if (!backend) {
        done(LoginAnswer{false, QStringLiteral("Сессия пользователя не готова")});
        return;
    }
    // Read and not raised: a login belongs to the current backend and does not supersede a start.
    const quint64 generation = _generation;
    orvanta::async::whenDone(
        _executor->submit([backend, login, password] { return backend->login(login, password); }), this,
        [this, generation, done](AppUserAuthBackend::LoginOutcome outcome) {
            // No session and no error means a refusal; a failure of the check arrives in the error
            // callback with its text.
            if (!outcome.session) {
                done(LoginAnswer{false, std::nullopt});
                return;
            }
            // A login checked against a store that was replaced meanwhile
            // (another year opened) does not count.
            if (generation != _generation) {
                done(LoginAnswer{false, std::nullopt});
                return;
            }
            _session = outcome.session;
            // An unset value means the backend said nothing about users, so the earlier knowledge
            // stays.
            if (outcome.hasUsers)
                _hasUsers = *outcome.hasUsers;
            _loginRequired = false;
            emit sessionReplaced();
            emit changed();
            done(LoginAnswer{true, std::nullopt});
        },
        [done](const QString &error) { done(LoginAnswer{false, error}); });
}

bool AppUserSessionService::loginRequiredWhenLoggedOut() const
{
    return _hasUsers || (_backend && _backend->loginRequiredWithoutUsers());
}

void AppUserSessionService::logout()
{
    // Passes only when no login could be asked for afterwards: without users, and with a backend
    // that lets such a store open without a login.
    if (!loginRequiredWhenLoggedOut() && isServiceManager())
        return;
    if (const std::shared_ptr<AppUserAuthBackend> backend = _backend)
        _executor->submit([backend] { backend->logout(); });
    // Does not wait for the backend's job; the screens see the logout at once.
    _session.reset();
    _loginRequired = loginRequiredWhenLoggedOut();
    emit sessionReplaced();
    emit changed();
}

void AppUserSessionService::markUnauthorized()
{
    // Unlike logout(), this sends nothing to the backend.
    _session.reset();
    _loginRequired = loginRequiredWhenLoggedOut();
    emit sessionReplaced();
    emit changed();
}

void AppUserSessionService::markInitializationFailed()
{
    _session.reset();
    // Set outright, because _hasUsers was not updated by the failed start and could wrongly answer
    // that no login is needed.
    _loginRequired = true;
    _initialized = true;
    emit sessionReplaced();
    emit changed();
}

bool AppUserSessionService::showSessionUserLine() const
{
    if (!_session)
        return false;
    // Without users the service manager is implicit, and a line naming the user would tell
    // nothing.
    if (_session->isServiceManager())
        return _hasUsers;
    return true;
}

void AppUserSessionService::addAssignedSummaryReport(qint64 summaryReportId)
{
    // Skips an id that is already there, so the list gains no duplicate.
    if (!_session || _session->isServiceManager() || _session->summaryReportIds().contains(summaryReportId))
        return;
    QList<qint64> reports = _session->summaryReportIds();
    reports.append(summaryReportId);
    // The session is replaced by a copy that differs only in the report list.
    _session = AppUserSession(_session->id(), _session->login(), _session->userType(), _session->administrationIds(),
                              reports);
}

std::optional<QList<qint64>> AppUserSessionService::allowedSummaryReportIds() const
{
    // An empty optional means no restriction; callers must not read it as an empty list.
    if (!_session)
        return std::nullopt;
    return _session->summaryReportAccessFilter();
}

std::optional<QList<qint64>> AppUserSessionService::allowedAdministrationIds() const
{
    if (!_session)
        return std::nullopt;
    return _session->administrationAccessFilter();
}
