/*
 * Holds the state behind the summary reports screen and runs its loads and commands as tasks on
 * the executor. Each task builds its own repository through storeForTask(), and whenDone brings
 * the outcome back to this object. Loads and changes then reach the screen through publish(),
 * which replaces the state and emits stateChanged. Changing commands share change(), whose flags
 * decide what is read again afterwards. Export bypasses the state and answers its callback alone.
 */
#include "features/summary_reports/presentation/summary_reports_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/legacy_text.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "shared/data/organisation_tree.h"

namespace {

// Carries the list and the tree out of one task, so that both enter the state in a single publish.
struct Loaded {
    QList<SummaryReport> reports;
    QList<OrganisationTreeNode> tree;
};

} // namespace

SummaryReportsViewModel::SummaryReportsViewModel(StoreBuilder store, SerialExecutor &executor, int year,
                                                 std::optional<AppUserSession> caller,
                                                 std::optional<QSet<qint64>> visibleAdministrationIds, QObject *parent)
    : QObject(parent), _store(std::move(store)), _executor(executor), _year(year), _caller(std::move(caller)),
      _visibleAdministrationIds(std::move(visibleAdministrationIds))
{
}

std::function<std::shared_ptr<SummaryReportsRepository>()> SummaryReportsViewModel::storeForTask() const
{
    // The caller is copied here, so a task already queued keeps the one it was submitted with even
    // if assigned() replaces _caller later. The repository is built when the task calls this
    // function, not when the command is issued.
    return [store = _store, caller = _caller] {
        std::shared_ptr<SummaryReportsRepository> repo = store();
        repo->setCaller(caller);
        return repo;
    };
}

void SummaryReportsViewModel::assigned(qint64 summaryReportId)
{
    // Nothing to do without a caller, for a caller with no access filter, or for an id already
    // held. The last check also keeps _onAssigned from firing twice for one report.
    if (!_caller || !_caller->summaryReportAccessFilter() || _caller->summaryReportIds().contains(summaryReportId))
        return;
    QList<qint64> reports = _caller->summaryReportIds();
    reports.append(summaryReportId);
    // The session value is rebuilt with the longer list: ids 3 and 5 plus a new 9 become 3, 5, 9.
    // Tasks submitted from now on, and visible(), use this value.
    _caller = AppUserSession(_caller->id(), _caller->login(), _caller->userType(), _caller->administrationIds(),
                             reports);
    if (_onAssigned)
        _onAssigned(summaryReportId);
}

QString SummaryReportsViewModel::titleOrDefault(const QString &title)
{
    const QString trimmed = title.trimmed();
    // " Q1 " is stored as "Q1", while an empty or blank title becomes the default one.
    return trimmed.isEmpty() ? QStringLiteral("Сводный отчёт") : trimmed;
}

std::optional<SummaryReport> SummaryReportsViewModel::report(qint64 id) const
{
    for (const SummaryReport &r : _state.reports)
        if (r.id == id)
            return r;
    return std::nullopt;
}

QList<SummaryReport> SummaryReportsViewModel::visible(QList<SummaryReport> reports) const
{
    if (!_caller)
        return reports;
    return _caller->filterVisibleSummaryReports<SummaryReport>(reports, [](const SummaryReport &r) { return r.id; });
}

void SummaryReportsViewModel::publish(SummaryReportsState state, bool newList)
{
    // The generation counts replaced lists, so an observer can tell a fresh list from a mere
    // change of the loading flag or error text.
    if (newList)
        ++_generation;
    _state = std::move(state);
    emit stateChanged();
}

void SummaryReportsViewModel::load()
{
    SummaryReportsState loading = _state;
    // The old reports and tree stay in the state while loading, and also if the load fails.
    loading.loading = true;
    loading.errorMessage.reset();
    publish(loading, false);
    const auto store = storeForTask();
    const auto allowed = _visibleAdministrationIds;
    orvanta::async::whenDone(
        _executor.submit([store, allowed] {
            const auto repo = store();
            Loaded loaded{repo->loadAll(), repo->loadAdministrationTree()};
            // An unset limit leaves the tree whole, whereas a set but empty one is still applied.
            if (allowed)
                loaded.tree = filterOrganisationTree(loaded.tree, *allowed);
            return loaded;
        }),
        this,
        [this](Loaded loaded) {
            // Starts from the state as it is now, not as it was when the load was submitted, so
            // fields published in between are kept.
            SummaryReportsState next = _state;
            next.loading = false;
            next.reports = visible(std::move(loaded.reports));
            next.adminTree = std::move(loaded.tree);
            publish(next, true);
        },
        [this](const QString &message) {
            SummaryReportsState failed = _state;
            failed.loading = false;
            failed.errorMessage = message;
            publish(failed, false);
        });
}

// Runs work and then reads the list in the same task. With refreshOnFailure the list is read even
// after work throws, so the screen returns to the stored values; otherwise a failure leaves the
// state untouched. fullLoad adds a complete load() after success, which also renews the tree.
// afterWork runs on success alone, and done, if given, receives the error or nullopt.
void SummaryReportsViewModel::change(std::function<void(SummaryReportsRepository &)> work, bool fullLoad,
                                     bool refreshOnFailure, Done done, std::function<void()> afterWork)
{
    const auto store = storeForTask();
    // The work and the list read after it are one task, so no other command
    // can slip in between and the list shown is the one the work left.
    struct Outcome {
        std::optional<QString> error;
        std::optional<QList<SummaryReport>> reports;
    };
    orvanta::async::whenDone(
        _executor.submit([store, work, refreshOnFailure] {
            Outcome outcome;
            const auto repo = store();
            try {
                work(*repo);
            } catch (...) {
                outcome.error = orvanta::async::errorText(std::current_exception());
                if (!refreshOnFailure)
                    return outcome;
            }
            outcome.reports = repo->loadAll();
            return outcome;
        }),
        this,
        [this, done, fullLoad, afterWork](Outcome outcome) {
            // Must come before visible(): for a new report afterWork adds its id to the caller,
            // and without that the filter would work from the old ids.
            if (!outcome.error && afterWork)
                afterWork();
            if (outcome.reports) {
                SummaryReportsState next = _state;
                next.reports = visible(std::move(*outcome.reports));
                publish(next, true);
            }
            // load() publishes its loading state before done is called, so done runs while the
            // reload is still pending.
            if (fullLoad && !outcome.error)
                load();
            if (done)
                done(outcome.error);
        },
        [done](const QString &message) {
            if (done)
                done(message);
        });
}

void SummaryReportsViewModel::addReport(const QString &title, Done done)
{
    const QString stored = titleOrDefault(title);
    // Read on this thread only after the task that set it has ended.
    auto created = std::make_shared<qint64>(0);
    // The id travels through the shared value: the task writes it, and afterWork hands it to
    // assigned() after success.
    change([stored, created](SummaryReportsRepository &r) { *created = r.insertReport(stored); }, true, false,
           std::move(done), [this, created] { assigned(*created); });
}

void SummaryReportsViewModel::correctReport(qint64 id, const QString &title, const QString &orvanta1Id,
                                            bool useForCalculatedForms, Done done)
{
    const QString stored = titleOrDefault(title);
    const QString external = orvanta1Id.trimmed();
    change([=](SummaryReportsRepository &r) { r.updateReportHeader(id, stored, external, useForCalculatedForms); },
           false, false, std::move(done));
}

void SummaryReportsViewModel::saveIncludeAdministration(qint64 id, const QList<qint64> &administrationIds, Done done)
{
    // Reads the list again on failure too, so a rejected set of organisations is replaced on
    // screen by the stored one.
    change([=](SummaryReportsRepository &r) { r.updateIncludeAdministration(id, administrationIds); }, false, true,
           std::move(done));
}

void SummaryReportsViewModel::deleteReports(const QList<qint64> &ids, Done done)
{
    change([ids](SummaryReportsRepository &r) { r.deleteReports(ids); }, true, false, std::move(done));
}

void SummaryReportsViewModel::recalculateReports(const QList<qint64> &ids, Done done)
{
    const int year = _year;
    change(
        [ids, year](SummaryReportsRepository &r) {
            // The first exception ends the loop: if 7 fails in 4, 7, 9, then 4 has already been
            // processed and 9 is not tried, and done gets a single error for the whole run.
            for (qint64 id : ids)
                r.recalculate(id, year);
        },
        false, false, std::move(done));
}

void SummaryReportsViewModel::importLegacySummaryCells(const QByteArray &bytes, bool isRps, qint64 id, Done done)
{
    // Decoded before the task is submitted, so the task carries text and not the raw bytes.
    const QString text = decodeBytes(bytes);
    const int year = _year;
    change([=](SummaryReportsRepository &r) { r.importSummaryDataLegacyFile(isRps, id, text, year); }, false, false,
           std::move(done));
}

void SummaryReportsViewModel::exportLegacySummaryCells(
    qint64 id, bool isRps, std::function<void(const QByteArray &, const std::optional<QString> &)> done)
{
    const auto store = storeForTask();
    const int year = _year;
    // Changes nothing in the state and emits no signal. done is called without a check, so it must
    // be callable; on failure it gets empty bytes and the message.
    orvanta::async::whenDone(
        _executor.submit([store, id, isRps, year] { return store()->exportSummaryDataLegacyFile(id, isRps, year); }),
        this, [done](QByteArray bytes) { done(bytes, std::nullopt); },
        [done](const QString &message) { done({}, message); });
}

QString SummaryReportsViewModel::supervisorOnlyText()
{
    return LocalSummaryReportsRepository::supervisorOnlyText();
}
