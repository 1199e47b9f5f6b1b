/*
 * Adds up the `data` rows of several level files cell by cell and writes the totals into the file
 * of one target level. Ids are checked first, then every source is read into memory, then a target
 * that already has rows is backed up, and only then are its rows replaced. Each file is opened on
 * a separate connection that is closed before the next step, and a failure at any step leaves as
 * an exception.
 */
#include "features/report_levels/data/sub_reports_merge_service.h"

#include "core/database/local_database.h"
#include "core/database/sqlite_connection.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDateTime>
#include <QFile>
#include <map>
#include <tuple>

namespace {

using CellKey = std::tuple<qint64, qint64, qint64, qint64, qint64>; // hospital, year, table, column, row

// The running sums in the order their keys first appear.
struct Aggregate {
    // The map sorts by key, so this list is what remembers the order of first appearance. Each key
    // stands in it exactly once and has an entry in sums, which the later at() lookup relies on.
    QList<CellKey> order;
    std::map<CellKey, double> sums;

    // For one key, a 10 from the first source and a 2.5 from the second leave a single entry in
    // order and 12.5 in sums.
    void add(const CellKey &key, double value)
    {
        auto it = sums.find(key);
        if (it == sums.end()) {
            order.append(key);
            sums.emplace(key, value);
        } else {
            it->second += value;
        }
    }
};

// Changes the level on a copy of the configuration, so the caller's active level stays as it is
// while the path is worked out for another one.
QString levelFilePath(const QString &applicationRoot, const AppRuntimeConfig &config, qint64 levelId)
{
    AppRuntimeConfig level = config;
    level.activeSubReportId = levelId;
    return ensureYearUserFormDataFilePath(applicationRoot, level);
}

// Opens a level's file on a connection of its own and closes it whatever
// the action does.
template <typename F>
auto withOwnConnection(const QString &path, F &&action)
{
    std::shared_ptr<LocalDatabase> db = openUserFormDataDatabase(path, false);
    try {
        // A void result cannot be held in a variable, so the two cases need separate branches. In
        // the other branch the result is taken before the close, so an action must return a value
        // that does not depend on the open database.
        if constexpr (std::is_void_v<decltype(action(*db))>) {
            action(*db);
            db->close();
        } else {
            auto result = action(*db);
            db->close();
            return result;
        }
    } catch (...) {
        db->close();
        throw;
    }
}

} // namespace

// Dropping repeats matters for the figures: [4, 2, 4] becomes [4, 2], otherwise level 4 would be
// counted twice.
QList<qint64> SubReportsMergeService::checkedSources(const QList<qint64> &sourceIds, qint64 targetId)
{
    QList<qint64> unique;
    for (qint64 id : sourceIds)
        if (!unique.contains(id))
            unique.append(id);
    if (unique.isEmpty())
        throw AppError::invalidArgument(QStringLiteral("sourceIds"), QStringLiteral("Нет подотчётов-источников"));
    if (unique.contains(targetId))
        throw AppError::invalidArgument(QStringLiteral("targetId"),
                                        QStringLiteral("Целевой подотчёт не должен быть среди источников"),
                                        QString::number(targetId));
    return unique;
}

void SubReportsMergeService::sumIntoTarget(const QString &applicationRoot, const AppRuntimeConfig &config,
                                           const QList<qint64> &sourceIds, qint64 targetId,
                                           const SuspendedRunner &runSuspended)
{
    const QList<qint64> sources = checkedSources(sourceIds, targetId);
    // The job captures the arguments and the checked list by reference, so runSuspended has to run
    // it before returning and must not keep it for later.
    runSuspended([&] { sumFiles(applicationRoot, config, sources, targetId); });
}

void SubReportsMergeService::sumFiles(const QString &applicationRoot, const AppRuntimeConfig &config,
                                      const QList<qint64> &sourceIds, qint64 targetId)
{
    // sumFiles can also be called directly, so it checks for itself. A list that was already
    // checked passes unchanged.
    const QList<qint64> sources = checkedSources(sourceIds, targetId);
    Aggregate aggregate;
    for (qint64 id : sources) {
        const QString path = levelFilePath(applicationRoot, config, id);
        // A source level without a data file adds nothing and is not an error.
        if (!QFile::exists(path))
            continue;
        withOwnConnection(path, [&](LocalDatabase &db) {
            for (const SqlRow &row : db.rawQuery(QStringLiteral(
                     "SELECT hospital_id, year, table_id, \"column\", \"row\", data FROM \"data\"")))
                aggregate.add({row.toInt("hospital_id"), row.toInt("year"), row.toInt("table_id"),
                               row.toInt("column"), row.toInt("row")},
                              row.value("data").toDouble());
        });
    }

    const QString target = levelFilePath(applicationRoot, config, targetId);
    // Stays 0 when the target file does not exist, which skips the backup.
    qint64 existing = 0;
    if (QFile::exists(target))
        existing = withOwnConnection(target, [](LocalDatabase &db) {
            const SqlRows rows = db.rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM \"data\""));
            return rows.isEmpty() ? qint64(0) : rows.first().toInt("n");
        });
    if (existing > 0) {
        const QString backup = target + QLatin1Char('.') + QString::number(QDateTime::currentMSecsSinceEpoch()) +
                               QStringLiteral(".bak");
        // Through SQLite, not as a file copy: what is still in the journal
        // belongs in the backup too, and reading the file by other means
        // would drop the locks every connection of this process holds on it.
        auto source = SqliteConnection::open(target, SqliteOpenOptions{});
        // If the backup fails, the exception leaves sumFiles before any row of the target has been
        // deleted.
        try {
            source->backupTo(backup);
        } catch (...) {
            source->close();
            throw;
        }
        source->close();
    }

    QList<QVariantList> rows;
    rows.reserve(aggregate.order.size());
    for (const CellKey &key : aggregate.order)
        rows.append({std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key), std::get<4>(key),
                     aggregate.sums.at(key)});
    withOwnConnection(target, [&](LocalDatabase &db) {
        // The delete and the insert share one transaction, so the old rows and the new totals are
        // swapped as a unit. The delete runs even when the sources held no rows, which leaves the
        // target's table empty.
        db.transaction([&](LocalDatabase &tx) {
            tx.execute(QStringLiteral("DELETE FROM \"data\""));
            tx.executeBatch(QStringLiteral("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", "
                                           "data) VALUES (?, ?, ?, ?, ?, ?)"),
                            rows);
        });
    });
}
