#pragma once

#include "shared/domain/axis_mutation_structure_ops.h"

#include <QList>
#include <QStringList>
#include <functional>

class LocalDatabase;

// Moves the stored values of one table along structural operations in
// every user-data database of a year.
class FormUserDataAxisShift {
public:
    // data<N>.db files of the folder (name compared in lower case), no links
    // followed, in ascending order of their paths as plain text.
    static QStringList listUserDataDbPaths(const QString &yearDir);

    // Each database in its own connection and one transaction. `skip` names
    // databases already shifted by an earlier, interrupted run; `shifted` is
    // told of each database once its transaction has committed.
    void applyOpsToYearDir(const QList<AxisMutationStructureOps> &ops, qint64 tableId, const QString &yearDir,
                           const std::function<bool(const QString &path)> &skip = {},
                           const std::function<void(const QString &path)> &shifted = {}) const;
    void shiftUserData(LocalDatabase &database, const QList<AxisMutationStructureOps> &ops, qint64 tableId) const;
    void moveIndexedRows(LocalDatabase &database, qint64 from, const QString &column, const QString &table,
                         qint64 tableId, qint64 to) const;

    // The (table_id, year) index of "data" and summary_data, so the shift and
    // the wipe reach one table's rows without reading the whole file.
    static void ensureTableYearIndexes(LocalDatabase &database);
};
