#pragma once

#include <QList>
#include <QString>
#include <functional>

struct AppRuntimeConfig;

// Sums the organisations' figures (table `data`) of several report levels
// into the data file of another level. Only `data` is summed: the target's
// `summary_data` stays as it was, and its former `data` rows are replaced
// (kept in "<target path>.<ms>.bak" when it had any).
class SubReportsMergeService {
public:
    // Runs the job while the active level's user-data database is closed
    // (so the target may be the active level) and rethrows its failure.
    using SuspendedRunner = std::function<void(const std::function<void()> &job)>;

    // Checks the ids first (nothing is touched when they are wrong), then
    // hands the summing to runSuspended.
    static void sumIntoTarget(const QString &applicationRoot, const AppRuntimeConfig &config,
                              const QList<qint64> &sourceIds, qint64 targetId, const SuspendedRunner &runSuspended);

    // The source ids without repeats, first occurrence kept; throws the
    // argument errors when none is left or the target is among them.
    static QList<qint64> checkedSources(const QList<qint64> &sourceIds, qint64 targetId);

    // The summing itself, on files of the configuration's storage and year;
    // the caller makes sure none of them is open elsewhere for writing.
    static void sumFiles(const QString &applicationRoot, const AppRuntimeConfig &config,
                         const QList<qint64> &sourceIds, qint64 targetId);
};
