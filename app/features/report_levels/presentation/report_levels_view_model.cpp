/*
 * Holds the list state of the screen and turns the user's actions into jobs on the serial
 * executor, whose answers come back through whenDone(). Moves and deletions go through change(),
 * which checks the caller's right, runs the job and then starts load(). New states pass through
 * publish(), which decides whether listeners are told. The methods for the dialogs are const and
 * leave this state alone; they report through a future or a callback.
 */
#include "features/report_levels/presentation/report_levels_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"

const QString ReportLevelsViewModel::kSupervisorOnly =
    QStringLiteral("Нет доступа: действие доступно только управляющему");

ReportLevelsViewModel::ReportLevelsViewModel(StoreBuilder store, SerialExecutor &executor,
                                             std::function<bool()> callerIsSupervisor, QObject *parent)
    : QObject(parent), _store(std::move(store)), _executor(executor), _callerIsSupervisor(std::move(callerIsSupervisor))
{
    // dataFiles, summing and session stay empty with this constructor; listing, renaming, moving
    // and deleting work without them.
    _services.store = _store;
    _services.executor = &executor;
    _services.callerIsSupervisor = _callerIsSupervisor;
}

// The other members are read from _services, which works because the class declares _services
// before them. services.executor must not be null, as it is dereferenced here.
ReportLevelsViewModel::ReportLevelsViewModel(ReportLevelsServices services, QObject *parent)
    : QObject(parent), _services(std::move(services)), _store(_services.store), _executor(*_services.executor),
      _callerIsSupervisor(_services.callerIsSupervisor)
{
}

QFuture<SubReportTitleSave> ReportLevelsViewModel::saveTitle(std::optional<SubReport> level, QString title) const
{
    using Outcome = SubReportTitleSave::Outcome;
    // Taken out before the job is queued, so the job works on its own copies and does not reach
    // back into this object. The config is the one at the time of the call.
    const auto store = _services.store;
    const auto dataFiles = _services.dataFiles;
    const AppRuntimeConfig config = _services.session ? _services.session().config : AppRuntimeConfig();
    return _executor.submit([store, dataFiles, config, level, title]() -> SubReportTitleSave {
        const auto repo = store();
        if (level) {
            // The level's own id is left out of the search: saving level 5 under its present title
            // passes, while a title that active level 7 has gives taken.
            if (repo->existsActiveWithTitleExcludingId(title, level->id))
                return {Outcome::taken, {}};
            repo->updateActiveTitle(level->id, title);
            return {};
        }
        if (repo->existsActiveWithTitle(title))
            return {Outcome::taken, {}};
        // The data file is made for the id that the insert returns, so the row has to come first.
        // If the file fails, the row is deleted again and no level is left without its file.
        const qint64 id = repo->insertActive(title);
        try {
            dataFiles()->ensureDataFile(config, id);
        } catch (...) {
            repo->deleteById(id);
            return {Outcome::fileFailed, orvanta::async::errorText(std::current_exception())};
        }
        return {};
    });
}

QFuture<QList<SubReport>> ReportLevelsViewModel::listLevels() const
{
    const StoreBuilder store = _store;
    return _executor.submit([store] { return store()->listActiveOrderedBySort(); });
}

bool ReportLevelsViewModel::sumIntoTarget(QList<qint64> sources, qint64 target,
                                          std::function<void(const std::optional<QString> &error)> done) const
{
    const OrvantaSessionData session = _services.session ? _services.session() : OrvantaSessionData();
    // done is not called on this path; the caller has to act on the false.
    if (!session.withUserFormDataSuspended)
        return false;
    const auto summing = _services.summing;
    const AppRuntimeConfig config = session.config;
    session.withUserFormDataSuspended(
        [summing, config, sources = std::move(sources), target] { summing()->sumIntoTarget(config, sources, target); },
        std::move(done));
    return true;
}

void ReportLevelsViewModel::leaveDeletedLevel(qint64 id, std::function<void()> done) const
{
    const OrvantaSessionData session = _services.session ? _services.session() : OrvantaSessionData();
    // When another level is active, done runs at once. An error of the switch is not passed on.
    // done is called unchecked here, so it must not be empty.
    if (session.config.activeSubReportId == id && session.switchActiveSubReport)
        session.switchActiveSubReport(std::nullopt, [done](const std::optional<QString> &) { done(); });
    else
        done();
}

void ReportLevelsViewModel::load()
{
    // Starting from the current state keeps the old list in place while the new one is read; only
    // the last error is dropped.
    ReportLevelsState loading = _state;
    loading.loading = true;
    loading.errorMessage.reset();
    publish(loading, false);
    const StoreBuilder store = _store;
    orvanta::async::whenDone(
        _executor.submit([store] { return store()->listActiveOrderedBySort(); }), this,
        [this](QList<SubReport> reports) {
            // Built from the defaults, so loading is false and the error is empty again.
            ReportLevelsState next;
            next.reports = std::move(reports);
            publish(next, true);
        },
        [this](const QString &message) {
            ReportLevelsState failed = _state;
            failed.loading = false;
            failed.errorMessage = message;
            publish(failed, false);
        });
}

void ReportLevelsViewModel::moveUp(qint64 id)
{
    change([id](SubReportsRepository &r) { r.moveUp(id); }, {});
}

void ReportLevelsViewModel::moveDown(qint64 id)
{
    change([id](SubReportsRepository &r) { r.moveDown(id); }, {});
}

void ReportLevelsViewModel::deleteReport(qint64 id, std::function<void()> done)
{
    change([id](SubReportsRepository &r) { r.markDeleted(id); }, std::move(done));
}

void ReportLevelsViewModel::change(std::function<void(SubReportsRepository &)> work, std::function<void()> done)
{
    // A refusal queues no job and starts no reload, but done still runs, as it does after a
    // failure.
    if (!mayChange()) {
        ReportLevelsState refused = _state;
        refused.errorMessage = kSupervisorOnly;
        publish(refused, false);
        if (done)
            done();
        return;
    }
    const StoreBuilder store = _store;
    orvanta::async::whenDone(
        _executor.submit([store, work] { work(*store()); }), this,
        [this, done] {
            // load() only starts the read, so done may run while state() still holds the list from
            // before the change.
            load();
            if (done)
                done();
        },
        [this, done](const QString &message) {
            ReportLevelsState failed = _state;
            failed.errorMessage = message;
            publish(failed, false);
            if (done)
                done();
        });
}

void ReportLevelsViewModel::publish(ReportLevelsState state, bool newList)
{
    // A loaded list counts as new even when it equals the old one: generation 3 becomes 4 and the
    // signal goes out. Other states are dropped when nothing differs, so a second refusal in a row
    // emits nothing.
    if (newList)
        ++_generation;
    else if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged();
}
