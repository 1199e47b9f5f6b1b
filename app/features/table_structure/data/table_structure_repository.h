#pragma once

#include "features/table_structure/data/local_table_axis_mutation_planner.h"
#include "shared/domain/axis_mutation_records.h"

#include <QList>
#include <QString>
#include <optional>

// What the table fill screen and the review screen do with structural
// edits. Synchronous, throws AppError; run off the UI thread. Structure
// editing works on the local year databases only: over the server every
// call fails with "Правка структуры доступна только с локальной БД".
class TableStructureRepository {
public:
    virtual ~TableStructureRepository() = default;

    virtual AxisMutationBatch plan(const TableAxisMutationPlanRequest &request) = 0;
    // The table's open draft, pivots repaired; none without one.
    virtual std::optional<AxisMutationBatch> openDraft(const QString &formName, const QString &tableName) = 0;
    virtual QList<AxisMutationIndexEntry> listBatches(const QString &formName, const QString &tableName) = 0;
    // Open batches pass through the upkeep steps of a review.
    virtual std::optional<AxisMutationBatch> loadForReview(const QString &id) = 0;
    virtual std::optional<AxisMutationBatch> loadBatch(const QString &id) = 0;
    virtual void saveBatch(const AxisMutationBatch &batch) = 0;
    virtual AxisMutationBatch refreshFormulaChanges(AxisMutationBatch batch) = 0;
    virtual FormulaDecodeInvariantResult decodeItem(const AxisMutationBatch &batch, const AxisMutationChangeItem &item,
                                                   const QString &afterText) = 0;
    virtual void apply(const QString &id, bool allowWarnings) = 0;
    virtual void rollback(const QString &id) = 0;
    virtual void discard(const QString &id) = 0;
    // Settles applies and rollbacks a crash interrupted.
    virtual QStringList recoverInterrupted() = 0;
};
