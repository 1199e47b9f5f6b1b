#pragma once

#include "client/platform_capabilities.h"
#include "core/database/year_sqlite_databases.h"
#include "shared/app/orvanta_session_data.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/database/year_database_session_service.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AdminModeService;
class LegacyAccessImportFlowService;
class AppContext;
class AppUserSessionService;
class DeferredStartWork;
class OrvantaAppShell;
class OrvantaRouter;
class OrvantaSessionScope;
class QVBoxLayout;
class SerialExecutor;
class YearPairHolder;

// The root view of local mode, shown once the local start-up has opened the
// year pair. It owns the settings in force and the open pair for the rest of
// the process, keeps the login state and the admin-mode flag, and publishes
// the session data whose operations switch the storage, the year and the
// report level, delete or create a year, and run work on closed year files.
// Every reopening runs on the year's serial executor, behind the store
// calls already queued there. A change of storage, year or report level
// builds a new router: every screen is built anew and navigation restarts
// at "/".
class App : public QWidget {
    Q_OBJECT
public:
    // What the root asks of the user; empty members mean the real dialogs.
    struct Environment {
        std::function<std::optional<bool>(QWidget *context, int year)> askCreateNextYear;
        std::function<void(QWidget *context, bool createdFreshYear, int deletedYear, int activeYear)>
            showDeleteResult;
        // The current calendar year (local time) for a deletion of the last year.
        std::function<int()> currentCalendarYear;
        // Opens the legacy year import dialog over the view for the year.
        std::function<void(QWidget *view, const OrvantaSessionData &session, int year)> showLegacyImportDialog;
    };

    App(QString applicationRoot, AppRuntimeConfig settings, YearSqliteDatabases databases,
        bool importLegacyYearOnStart = false, Environment environment = {}, QWidget *parent = nullptr);
    ~App() override;

    const AppRuntimeConfig &settings() const { return _settings; }
    const QString &applicationRoot() const { return _applicationRoot; }
    OrvantaSessionData sessionData();
    OrvantaAppShell *shell() const;
    OrvantaRouter *router() const;
    const std::shared_ptr<AppContext> &context() const { return _context; }
    AppUserSessionService *userSession() const { return _userSession.get(); }
    AdminModeService *adminMode() const { return _adminMode.get(); }
    const std::shared_ptr<SerialExecutor> &executor() const { return _executor; }
    QString routerIdentity() const { return _identity; }
    // The pair open now; none while an operation has it closed.
    std::optional<YearSqliteDatabases> currentPair() const;

    // "<storage root>|<year>|<level id or annual>"
    static QString routerIdentityFor(const QString &applicationRoot, const AppRuntimeConfig &settings);

signals:
    // A new router (and every screen) was built.
    void routerRebuilt();
    // The user session has been initialised for the pair open now.
    void userSessionReady();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void initializeUserSession(std::function<void()> then = {});
    void publishSessionData();
    bool callerIsSupervisor() const;
    void refuse(QWidget *context, const SessionOperationDone &done);

    void reopenWith(const AppRuntimeConfig &next, SessionOperationDone done);
    void switchActive(const QString &storageRoot, SessionOperationDone done);
    void attach(const DatabaseStorageEntry &entry, bool importLegacyYear, std::function<void(bool)> done);
    void switchReportYear(QWidget *context, int year, SessionOperationDone done);
    void cloneToYear(QWidget *context, int year, SessionOperationDone done);
    void deleteCurrentReportYear(QWidget *context, SessionOperationDone done);
    void switchActiveSubReport(std::optional<qint64> levelId, SessionOperationDone done);
    void runSuspended(std::function<std::optional<QString>()> work, SessionOperationDone done);
    // What imports cut short left in the storage roots and the temporary
    // folder (a build folder, a staging folder) goes at the start.
    void removeAbandonedImportWorkSoon();
    void switchPairToWriteAheadLogSoon();
    void importLegacyAccessYear(const LegacyAccessYearImportArguments &arguments, SessionOperationDone done);
    // After the first frame, once the user session is known.
    void openLegacyImportDialogSoon();
    void openLegacyImportDialog();
    // One of the session service's suspensions over the open pair: the pair
    // is handed over and the one it gives back is put in its place.
    using SuspendPair =
        std::function<SuspendedYearResult(YearDatabaseSessionService &, const AppRuntimeConfig &, YearSqliteDatabases)>;
    void runSuspendedPair(SuspendPair suspend, SessionOperationDone done);

    QString _applicationRoot;
    AppRuntimeConfig _settings;
    Environment _environment;
    std::shared_ptr<SerialExecutor> _executor;
    std::shared_ptr<YearPairHolder> _pair;
    std::shared_ptr<YearDatabaseSessionService> _yearSessions;
    std::shared_ptr<AdminModeService> _adminMode;
    std::shared_ptr<AppUserSessionService> _userSession;
    std::shared_ptr<OrvantaSessionScope> _scope;
    std::shared_ptr<AppContext> _context;
    std::shared_ptr<DeferredStartWork> _deferredStartWork;
    std::shared_ptr<LegacyAccessImportFlowService> _legacyImport;
    bool _legacyImportDialogPending = false;
    QString _identity;
    QPointer<OrvantaAppShell> _shell;
    QVBoxLayout *_layout;
};
