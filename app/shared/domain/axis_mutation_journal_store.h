#pragma once

#include "shared/domain/axis_mutation_structure_ops.h"

#include <QList>
#include <QString>
#include <optional>

enum class AxisMutationBatchStatus { draft, ready, applied, rolledBack, discarded };

// One entry of the journal's index.json.
struct AxisMutationIndexEntry {
    QString id;
    AxisMutationBatchStatus status = AxisMutationBatchStatus::draft;
    QString formName;
    QString tableName;
    qint64 tableId = 0;
    QString createdAt;
    QString summary;
};

// What a reader of applied batches needs of one batch folder.
struct AxisMutationBatch {
    QString id;
    QString formName;
    QString tableName;
    QList<AxisMutationStructureOps> ops;
};

// The structural edit journal under <application root>/axis_mutations: an
// index of batches (newest first) and one folder per batch. This side reads
// it; the planner and the applier of table edits write it.
class AxisMutationJournalStore {
public:
    // The journal of the program's own application root.
    AxisMutationJournalStore();
    explicit AxisMutationJournalStore(QString applicationRoot);

    QString mutationsRoot() const;
    // Empty when the index is missing, unreadable or not a list.
    QList<AxisMutationIndexEntry> listBatches() const;
    // None when batch.json, changes.json or structure_ops.json is missing.
    std::optional<AxisMutationBatch> loadBatch(const QString &id) const;

    static AxisMutationBatchStatus statusFromName(const QString &name);

private:
    QString _applicationRoot;
};

// Two form names match when their look-up candidates share one.
bool axisMutationFormNamesMatch(const QString &a, const QString &b);
