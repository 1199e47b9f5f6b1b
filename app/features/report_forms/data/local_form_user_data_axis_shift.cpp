/*
 * Renumbers the row and column coordinates of stored values after rows or columns of a table are
 * inserted, removed or moved. applyOpsToYearDir opens the user data files one by one and runs
 * shiftUserData in a transaction for each; that method applies the operations in list order to
 * both value tables and hands moves to moveIndexedRows. Files commit separately, so a failure
 * leaves earlier files shifted, and the two callbacks let the caller keep track of that.
 */
#include "features/report_forms/data/local_form_user_data_axis_shift.h"

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "shared/domain/axis_mutation_pivot_adjuster.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/user_data_undo.h"

#include <algorithm>

namespace {

// Has to exceed the indexes in use: parked rows are recognised only by their value lying in the
// offset range.
constexpr qint64 kParkOffset = 1000000;
const QString kTag = QStringLiteral("FormDataMigration");
// Spliced into the SQL text, because a table name cannot be a bound parameter.
const QStringList kTables = {QStringLiteral("\"data\""), QStringLiteral("summary_data")};

} // namespace

QStringList FormUserDataAxisShift::listUserDataDbPaths(const QString &yearDir)
{
    return userdataundo::userDataFilePaths(yearDir);
}

void FormUserDataAxisShift::ensureTableYearIndexes(LocalDatabase &database)
{
    database.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_data_table_year ON \"data\" (table_id, year)"));
    database.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_summary_data_table_year ON summary_data (table_id, year)"));
}

void FormUserDataAxisShift::applyOpsToYearDir(const QList<AxisMutationStructureOps> &ops, qint64 tableId,
                                              const QString &yearDir, const std::function<bool(const QString &)> &skip,
                                              const std::function<void(const QString &)> &shifted) const
{
    if (ops.isEmpty())
        return;
    for (const QString &path : listUserDataDbPaths(yearDir)) {
        if (skip && skip(path))
            continue;
        auto database = openUserFormDataDatabase(path, false);
        try {
            // Runs before the transaction, so the index already serves the updates and is not part
            // of what a failed shift rolls back.
            ensureTableYearIndexes(*database);
            database->transaction([&](LocalDatabase &tx) { shiftUserData(tx, ops, tableId); });
        } catch (...) {
            // The first failing file ends the loop, and the files after it keep their old
            // coordinates.
            database->close();
            throw;
        }
        database->close();
        AppLogger::instance().info(QStringLiteral("Сдвиг данных tableId=%1 в %2").arg(tableId).arg(path), kTag);
        if (shifted)
            shifted(path);
    }
}

void FormUserDataAxisShift::shiftUserData(LocalDatabase &database, const QList<AxisMutationStructureOps> &ops,
                                          qint64 tableId) const
{
    const QList<qint64> pivots = AxisMutationPivotAdjuster::adjustedPivots(ops);
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const AxisMutationStructureOps &op = ops[i];
        const qint64 p = pivots[i];
        // The pivot is one below the first index affected: pivot 4 acts from index 5.
        const qint64 s = p + 1;
        const QString c = op.axis == FormulaAxisKind::col ? QStringLiteral("\"column\"") : QStringLiteral("\"row\"");
        if (op.operation == FormulaAxisMutationOp::move) {
            for (const QString &t : kTables)
                moveIndexedRows(database, s, c, t, tableId, s + op.moveDelta);
            continue;
        }
        qint64 threshold = s;
        qint64 shift = op.count;
        if (op.operation == FormulaAxisMutationOp::remove) {
            // With s = 5 and count 2, indexes 5 and 6 are deleted, then 7 and above move down by
            // 2, so 7 becomes 5.
            for (const QString &t : kTables)
                database.rawDelete(QStringLiteral("DELETE FROM %1 WHERE table_id = ? AND %2 >= ? AND %2 < ?").arg(t, c),
                                   {tableId, s, s + op.count});
            threshold = s + op.count;
            shift = -op.count;
        }
        for (const QString &t : kTables) {
            // Shifting in two steps keeps a row from landing on an index its neighbour still
            // holds. Inserting 2 at index 5 takes a value at 5 to 1000005, then to 7.
            database.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE table_id = ? AND %2 >= ?").arg(t, c),
                               {kParkOffset, tableId, threshold});
            database.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = %2 - ? + ? WHERE table_id = ? AND %2 >= ?").arg(t, c),
                               {kParkOffset, shift, tableId, threshold + kParkOffset});
        }
    }
}

// Works like taking one list element out and putting it back at n. Moving 3 to 5 parks 3, shifts 4
// and 5 to 3 and 4, then writes the parked row to 5. Moving 5 to 3 shifts 3 and 4 up instead.
void FormUserDataAxisShift::moveIndexedRows(LocalDatabase &database, qint64 m, const QString &c, const QString &t,
                                            qint64 tableId, qint64 n) const
{
    if (m == n)
        return;
    database.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE table_id = ? AND %2 = ?").arg(t, c),
                       {m + kParkOffset, tableId, m});
    if (m < n) {
        database.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE table_id = ? AND %2 > ? AND %2 <= ?").arg(t, c),
                           {kParkOffset, tableId, m, n});
        // The strict lower bound leaves out the row parked from m, which must not shift with the
        // others.
        database.rawUpdate(
            QStringLiteral("UPDATE %1 SET %2 = %2 - ? - 1 WHERE table_id = ? AND %2 > ? AND %2 <= ?").arg(t, c),
            {kParkOffset, tableId, m + kParkOffset, n + kParkOffset});
    } else {
        database.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = %2 + ? WHERE table_id = ? AND %2 >= ? AND %2 < ?").arg(t, c),
                           {kParkOffset, tableId, n, m});
        database.rawUpdate(
            QStringLiteral("UPDATE %1 SET %2 = %2 - ? + 1 WHERE table_id = ? AND %2 >= ? AND %2 < ?").arg(t, c),
            {kParkOffset, tableId, n + kParkOffset, m + kParkOffset});
    }
    // Has to come last, since index n is free only once the rows between have moved.
    database.rawUpdate(QStringLiteral("UPDATE %1 SET %2 = ? WHERE table_id = ? AND %2 = ?").arg(t, c),
                       {n, tableId, m + kParkOffset});
}
