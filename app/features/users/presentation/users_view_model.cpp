/*
 * Loads the users, the organisation tree and the summary reports in one piece of executor work and
 * publishes them as a single ready state; selecting a user or starting a draft publishes a changed
 * copy of it. Saves and deletions are first checked against the listed users, then run on the
 * executor, and start a reload when they succeed. Each reload takes a new serial, and a result
 * that carries an older one is dropped.
 */
#include "features/users/presentation/users_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "features/administration/data/administration_repository.h"
#include "features/users/data/users_repository.h"

const QString UsersViewModel::kLastSupervisorDelete =
    QStringLiteral("Нельзя удалить последнего управляющего: без него некому будет управлять пользователями");
const QString UsersViewModel::kLastSupervisorDemote = QStringLiteral(
    "Нельзя сделать последнего управляющего пользователем: без него некому будет управлять пользователями");

// Refuses a save or a deletion, and is also the form's note while needsSupervisorFirst holds.
const QString UsersViewModel::kSupervisorFirst = QStringLiteral(
    "Сначала создайте управляющего: как только в базе появится пользователь, программа будет спрашивать вход, "
    "а служебный вход «manager» без параметра managerPassword в orvanta.config.json закрыт — войти и управлять "
    "пользователями будет некому. Выберите тип «Управляющий» и задайте пароль.");

// The pointer leads into users, so it lasts no longer than this state. It is null too when
// selectedId names a user who is not listed.
const AppUserRecord *UsersReady::selectedUser() const
{
    if (!selectedId)
        return nullptr;
    for (const AppUserRecord &user : users)
        if (user.id == *selectedId)
            return &user;
    return nullptr;
}

namespace {

// Qt cannot see through the recursive node type, so trees compare by hand.
bool sameTree(const QList<OrganisationTreeNode> &a, const QList<OrganisationTreeNode> &b)
{
    // Order counts: the same nodes in another order are a different tree. Equal sizes let one
    // index walk both lists.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].title != b[i].title || !sameTree(a[i].children, b[i].children))
            return false;
    return true;
}

// Filled on the executor and handed to the UI thread whole, so one ready state never mixes the
// lists of two loads.
struct Loaded {
    QList<AppUserRecord> users;
    QList<OrganisationTreeNode> tree;
    QList<SummaryReportPickerItem> reports;
};

} // namespace

// draftNumber takes part so that another draft over the same lists counts as a change. The trees
// are walked only when all else is equal.
bool UsersReady::operator==(const UsersReady &other) const
{
    return selectedId == other.selectedId && isNewDraft == other.isNewDraft && draftNumber == other.draftNumber
           && users == other.users
           && summaryReports == other.summaryReports && sameTree(administrationTree, other.administrationTree);
}

UsersViewModel::UsersViewModel(Sources sources, QObject *parent) : QObject(parent), _sources(std::move(sources)) {}

UsersViewModel::~UsersViewModel() = default;

void UsersViewModel::publish(UsersState state)
{
    // An equal state sends no signal: a load begun while another runs does not announce loading
    // twice.
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged();
}

void UsersViewModel::load(std::optional<qint64> keepSelectedId, bool keepNewDraft)
{
    // A draft on show survives this call whatever keepNewDraft says. To end the draft, save calls
    // reload directly.
    const UsersReady *current = ready();
    reload(keepSelectedId, keepNewDraft || (current && current->isNewDraft));
}

void UsersViewModel::reload(std::optional<qint64> keepSelectedId, bool newDraft)
{
    std::optional<qint64> keep = keepSelectedId;
    const UsersReady *current = ready();
    if (!keep && current)
        keep = current->selectedId;
    // Must be read before the publish below: UsersLoading replaces the ready state, and current
    // then dangles.
    const quint64 draftNumber = current ? current->draftNumber : 0;
    const quint64 serial = ++_loadSerial;
    publish(UsersLoading{});
    // The work gets its own copies, so it never reads the view model from the executor.
    auto users = _sources.users;
    auto administration = _sources.administration;
    auto reports = _sources.summaryReports;
    orvanta::async::whenDone(
        _sources.executor->submit([users, administration, reports]() {
            Loaded loaded;
            loaded.users = users.build()->listUsers();
            for (const AdministrationTreeNode &node : administration.build()->loadTree())
                loaded.tree.append(OrganisationTreeNode::fromTreeNode(node));
            if (reports)
                loaded.reports = reports();
            return loaded;
        }),
        this,
        [this, serial, keep, newDraft, draftNumber](Loaded loaded) {
            // With loads 1 and 2 under way _loadSerial is 2, so the result of load 1 is dropped
            // whenever it arrives.
            if (serial != _loadSerial)
                return;
            UsersReady next;
            next.users = std::move(loaded.users);
            next.administrationTree = std::move(loaded.tree);
            next.summaryReports = std::move(loaded.reports);
            next.isNewDraft = newDraft;
            next.draftNumber = draftNumber;
            if (!newDraft) {
                const auto listed = [&next](qint64 id) {
                    for (const AppUserRecord &u : next.users)
                        if (u.id == id)
                            return true;
                    return false;
                };
                // Keeping 7 with users 3 and 7 listed selects 7. If 7 is no longer listed, the
                // first user, 3, is selected; an empty list leaves nothing selected.
                if (keep && listed(*keep))
                    next.selectedId = keep;
                else if (!next.users.isEmpty())
                    next.selectedId = next.users.first().id;
            }
            publish(std::move(next));
        },
        [this, serial](const QString &message) {
            if (serial == _loadSerial)
                publish(UsersError{message});
        });
}

bool UsersViewModel::actsAsServiceManager() const
{
    if (!_sources.currentSession)
        return false;
    const auto session = _sources.currentSession();
    return session && session->isServiceManager();
}

bool UsersViewModel::serviceManagerLockedOut() const
{
    // Only a caller who is the service manager now can be locked out, and an unset
    // serviceManagerCanLogIn counts as able to log in.
    return actsAsServiceManager() && _sources.serviceManagerCanLogIn && !_sources.serviceManagerCanLogIn();
}

bool UsersViewModel::leavesAWayIn(const QList<AppUserRecord> &after)
{
    // Without users no login is asked for, so an empty list shuts nobody out.
    if (after.isEmpty())
        return true;
    for (const AppUserRecord &user : after)
        if (user.userType == AppUserType::supervisor)
            return true;
    return false;
}

bool UsersViewModel::needsSupervisorFirst() const
{
    const UsersReady *r = ready();
    // leavesAWayIn accepts an empty list, but the first user saved must be a supervisor, so
    // emptiness is asked about separately.
    return r && serviceManagerLockedOut() && (r->users.isEmpty() || !leavesAWayIn(r->users));
}

bool UsersViewModel::isOnlySupervisor(qint64 userId) const
{
    const UsersReady *r = ready();
    if (!r)
        return false;
    bool target = false;
    int supervisors = 0;
    for (const AppUserRecord &user : r->users) {
        if (user.userType != AppUserType::supervisor)
            continue;
        ++supervisors;
        if (user.id == userId)
            target = true;
    }
    // With supervisors 3 and 5 the count is 2 and neither is the only one. With 3 alone this holds
    // for 3, and not for a plain user 5.
    return target && supervisors == 1;
}

void UsersViewModel::save(const AppUserDraft &draft, Done done)
{
    if (draft.id && draft.userType != AppUserType::supervisor && isOnlySupervisor(*draft.id)
        && !actsAsServiceManager()) {
        if (done)
            done(kLastSupervisorDemote);
        return;
    }
    if (serviceManagerLockedOut()) {
        if (const UsersReady *r = ready()) {
            // The check runs on a copy of the list as the save would leave it. A plain user added
            // to an empty list makes one user and no supervisor, so the save is refused; a
            // supervisor added there passes.
            QList<AppUserRecord> after = r->users;
            bool replaced = false;
            for (AppUserRecord &user : after)
                if (draft.id && user.id == *draft.id) {
                    user.userType = draft.userType;
                    replaced = true;
                }
            if (!replaced) {
                AppUserRecord added;
                added.login = draft.login;
                added.userType = draft.userType;
                after.append(added);
            }
            if (!leavesAWayIn(after)) {
                if (done)
                    done(kSupervisorFirst);
                return;
            }
        }
    }
    auto users = _sources.users;
    const UserUiConfig initialUi = _sources.initialUi;
    orvanta::async::whenDone(
        _sources.executor->submit([users, draft, initialUi]() { return users.build()->save(draft, initialUi); }), this,
        [this, done](AppUserRecord saved) {
            if (done)
                done(std::nullopt);
            // The saved user is shown as saved, a new one too: a draft left
            // holding its login, type and organisations would hand them to
            // the next user typed over it.
            reload(saved.id, false);
        },
        [done](const QString &message) {
            if (done)
                done(message);
        });
}

void UsersViewModel::deleteSelected(Done done)
{
    const UsersReady *r = ready();
    if (!r || !r->selectedUser()) {
        if (done)
            done(std::nullopt);
        return;
    }
    const qint64 id = *r->selectedId;
    if (isOnlySupervisor(id) && !actsAsServiceManager()) {
        if (done)
            done(kLastSupervisorDelete);
        return;
    }
    // With one supervisor and one plain user, deleting the supervisor is refused. With the
    // supervisor alone the list becomes empty, and the deletion goes ahead.
    if (serviceManagerLockedOut()) {
        QList<AppUserRecord> after;
        for (const AppUserRecord &user : r->users)
            if (user.id != id)
                after.append(user);
        if (!leavesAWayIn(after)) {
            if (done)
                done(kSupervisorFirst);
            return;
        }
    }
    auto users = _sources.users;
    orvanta::async::whenDone(
        _sources.executor->submit([users, id]() { users.build()->softDelete(id); }), this,
        [this, done]() {
            if (done)
                done(std::nullopt);
            // reload tries to keep the deleted id, no longer finds it listed, and selects the
            // first user unless a draft is open.
            load();
        },
        [done](const QString &message) {
            if (done)
                done(message);
        });
}

void UsersViewModel::startNewDraft()
{
    const UsersReady *r = ready();
    if (!r)
        return;
    UsersReady next = *r;
    next.selectedId.reset();
    next.isNewDraft = true;
    // The new number makes the state differ even when a draft is already on show; otherwise
    // publish would drop it as equal.
    ++next.draftNumber;
    publish(std::move(next));
}

void UsersViewModel::selectExisting(qint64 id)
{
    const UsersReady *r = ready();
    if (!r)
        return;
    UsersReady next = *r;
    next.selectedId = id;
    next.isNewDraft = false;
    publish(std::move(next));
}
