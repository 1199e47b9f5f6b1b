#pragma once

#include "shared/domain/axis_mutation_records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The structural edit journal under <application root>/axis_mutations: an
// index of batches (newest first) and one folder per batch with its header,
// change items, operations and the snapshot taken before apply. Every file
// is written to a temporary name and renamed over the old one, the index
// too, so a crash leaves either the old or the new file whole; an index that
// cannot be read is rebuilt from the batch folders, which stay the truth.
class AxisMutationJournalStore {
public:
    // The journal of the program's own application root.
    AxisMutationJournalStore();
    explicit AxisMutationJournalStore(QString applicationRoot);

    // Each creates its folder (with parents) when missing.
    QString mutationsRoot() const;
    QString batchDir(const QString &id) const;
    QString appliedLogsRoot() const;

    QList<AxisMutationIndexEntry> listBatches() const;
    QList<AxisMutationIndexEntry> listBatchesForFormTable(const QString &formName, const QString &tableName) const;
    // The newest draft or ready batch of the table.
    std::optional<AxisMutationIndexEntry> findOpenDraftForFormTable(const QString &formName,
                                                                    const QString &tableName) const;

    // None when batch.json, changes.json or structure_ops.json is missing;
    // throws "Batch <id> не удалось прочитать: …" when a file is damaged.
    std::optional<AxisMutationBatch> loadBatch(const QString &id) const;
    void saveBatch(const AxisMutationBatch &batch) const;
    void upsertIndexEntry(const AxisMutationIndexEntry &entry) const;
    void setBatchStatus(const QString &id, AxisMutationBatchStatus status) const;
    QString allocateBatchId(const QString &formName, const QString &tableName) const;
    std::optional<JsonHolder> loadSnapshot(const QString &id) const;
    void saveSnapshot(const QString &id, const Json &snapshot) const;
    QString writeAppliedLog(const AxisMutationBatch &batch, bool allowWarnings) const;

    // Rebuilds index.json from the batch folders (batch.json and
    // structure_ops.json of each); folders that do not load are left out
    // and logged.
    QList<AxisMutationIndexEntry> rebuildIndex() const;

    // Writes text to path through "<path>.<µs>.tmp", flushed, then renamed
    // over the old file; a stale "<path>.bak" is deleted. Reading never
    // looks at a ".tmp" an interrupted write left behind.
    static void writeAtomic(const QString &path, const QByteArray &text);

    // Kept for callers that only know the old name.
    static AxisMutationBatchStatus statusFromName(const QString &name)
    {
        return axis_mutation_names::statusFromName(name);
    }

private:
    QString rootPath() const;
    AxisMutationIndexEntry entryOf(const AxisMutationBatch &batch) const;
    void writeIndex(QList<AxisMutationIndexEntry> entries) const;

    QString _applicationRoot;
};

// Two form names (or table names) match when their look-up candidates share one.
bool axisMutationFormNamesMatch(const QString &a, const QString &b);
bool axisMutationTableNamesMatch(const QString &a, const QString &b);
