#pragma once

#include "features/users/data/app_user_draft.h"
#include "shared/data/app_user_session.h"
#include "features/users/presentation/users_state.h"
#include "shared/app/repository_builder.h"
#include "shared/services/config/app_runtime_config.h"

#include <QObject>

#include <functional>
#include <memory>

class AdministrationRepository;
class SerialExecutor;
class UsersRepository;

// The state of the users screen. Store calls run on the year pair's serial
// executor; states are published on the UI thread.
//
// The last supervisor is protected: while the caller is not the service
// manager, the only remaining supervisor can be neither deleted nor made a
// plain user (whoever did it would lock every supervisor out). Where the
// service manager has no way in either (a local installation without a
// manager password), the users saved here are the only way in once one
// exists: then a supervisor must always be among them, the first user too.
class UsersViewModel : public QObject {
    Q_OBJECT
public:
    using SummaryReportLoader = std::function<QList<SummaryReportPickerItem>()>;
    using CurrentSession = std::function<std::optional<AppUserSession>()>;
    // The error text of a failed operation, none when it succeeded.
    using Done = std::function<void(const std::optional<QString> &error)>;

    struct Sources {
        // Built inside each piece of work, on the pair open then.
        RepositoryBuilder<UsersRepository> users;
        RepositoryBuilder<AdministrationRepository> administration;
        // Runs on the executor too.
        SummaryReportLoader summaryReports;
        // The preferences every user created here starts with.
        UserUiConfig initialUi;
        // Who works on the screen (none: unknown, treated as a plain supervisor).
        CurrentSession currentSession;
        // Whether "manager" can log in once a login is asked for; unset: yes.
        std::function<bool()> serviceManagerCanLogIn;
        std::shared_ptr<SerialExecutor> executor;
    };

    explicit UsersViewModel(Sources sources, QObject *parent = nullptr);
    ~UsersViewModel() override;

    static const QString kLastSupervisorDelete;
    static const QString kLastSupervisorDemote;
    static const QString kSupervisorFirst;

    // True while the users listed leave nobody who could manage them once
    // a login is asked for: the form says so before the first save.
    bool needsSupervisorFirst() const;

    const UsersState &state() const { return _state; }
    const UsersReady *ready() const { return std::get_if<UsersReady>(&_state); }

    void load(std::optional<qint64> keepSelectedId = std::nullopt, bool keepNewDraft = false);
    // Saves with the default preferences, then reloads with the saved user
    // selected (a new user too: the draft ends with its save).
    void save(const AppUserDraft &draft, Done done);
    // Only with a selected user; then reloads.
    void deleteSelected(Done done);
    void startNewDraft();
    void selectExisting(qint64 id);

signals:
    void stateChanged();

private:
    void publish(UsersState state);
    void reload(std::optional<qint64> keepSelectedId, bool newDraft);
    bool isOnlySupervisor(qint64 userId) const;
    bool actsAsServiceManager() const;
    bool serviceManagerLockedOut() const;
    // Whether the users after a change leave a supervisor to log in as.
    static bool leavesAWayIn(const QList<AppUserRecord> &after);

    Sources _sources;
    UsersState _state;
    quint64 _loadSerial = 0;
};
