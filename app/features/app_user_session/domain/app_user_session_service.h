#pragma once

#include "features/app_user_session/data/app_user_auth_backend.h"
#include "shared/data/app_user_session.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class SerialExecutor;

// Who is logged in to the desktop program, for the router's login gate, the
// home screen and the screens that filter by the user's assignments. Lives
// on the UI thread; every check of a login runs on the given executor (the
// year pair's locally, the server connection's remotely). Each change ends
// with one changed() signal.
class AppUserSessionService : public QObject {
    Q_OBJECT
public:
    struct LoginAnswer {
        bool accepted = false;
        // A failure that is not a refusal (the local database failed).
        std::optional<QString> error;
    };

    explicit AppUserSessionService(std::shared_ptr<SerialExecutor> executor, QObject *parent = nullptr);

    // Starts over with the backend: not initialised until its start has
    // answered. done receives the failure of the start (remote: the server
    // could not say whether it has users); the service then stays
    // uninitialised. A later initialize supersedes an unfinished one.
    void initialize(std::shared_ptr<AppUserAuthBackend> backend,
                    std::function<void(const std::optional<QString> &error)> done = {});
    void login(const QString &login, const QString &password, std::function<void(LoginAnswer)> done);
    // The implicit service manager of a local database without users
    // cannot log out; otherwise the login is dropped at once and forgotten
    // by the backend on the executor.
    void logout();
    // The server refused to refresh the login.
    void markUnauthorized();
    // The start could not read the users: nobody is logged in and a login
    // is asked for (whose failure the form then shows), instead of waiting
    // for ever.
    void markInitializationFailed();

    const std::optional<AppUserSession> &currentSession() const { return _session; }
    bool isInitialized() const { return _initialized; }
    bool loginRequired() const { return _loginRequired; }
    bool hasUsers() const { return _hasUsers; }
    bool isSupervisor() const { return _session && _session->isSupervisor(); }
    bool isServiceManager() const { return _session && _session->isServiceManager(); }
    bool showSessionUserLine() const;
    bool canOpenSummaryReports() const { return _session && _session->canOpenSummaryReports(); }
    // Whether "manager" has a way in once a login is asked for (true
    // before initialisation: nothing is known to be closed yet).
    bool serviceManagerCanLogIn() const { return !_backend || _backend->serviceManagerCanLogIn(); }
    // A summary report the logged-in user has just created is assigned to
    // her by the store; the session learns of it without a new login.
    // Nothing a listener of changed() decides on changes with it (a user
    // who may create reports may open their screen already), so no signal.
    void addAssignedSummaryReport(qint64 summaryReportId);
    // None: everything allowed (nobody logged in, or the service manager).
    std::optional<QList<qint64>> allowedSummaryReportIds() const;
    std::optional<QList<qint64>> allowedAdministrationIds() const;

signals:
    void changed();
    // Somebody else may be at the keyboard now: a login, a logout, a refused
    // refresh, or a start over another year's users. Fires before changed().
    void sessionReplaced();

private:
    bool loginRequiredWhenLoggedOut() const;

    std::shared_ptr<SerialExecutor> _executor;
    std::shared_ptr<AppUserAuthBackend> _backend;
    quint64 _generation = 0;
    std::optional<AppUserSession> _session;
    bool _initialized = false;
    bool _loginRequired = false;
    bool _hasUsers = false;
};
