#pragma once

#include "features/table_structure/data/local_axis_mutation_form_table_lookup.h"
#include "features/table_structure/data/table_axis_snapshot_codec.h"
#include "shared/domain/axis_mutation_journal_store.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class LocalDatabase;

// Carries out a reviewed batch: structure, formulas and the stored values of
// every user-data file of the year (data0.db and each data<id>.db) change
// together, after a snapshot of all of them; rolls an applied batch back
// from that snapshot.
//
// The files of a year cannot share one crash-safe transaction (they run in
// WAL mode, where a transaction over attached files is atomic per file
// only), so each file commits on its own and a marker in the batch folder
// says an apply or rollback is under way: a failure restores the snapshot at
// once, and a crash is finished by recoverInterrupted() on the next open —
// an apply that did not reach its "applied" status is undone, a rollback is
// completed. Either way the batch status tells the state the files hold.
class TableAxisMutationApplier {
public:
    using OpenUserData = std::function<std::shared_ptr<LocalDatabase>(const QString &path)>;
    // Called after each committed step ("main", the path of each user-data
    // file, "status"); tests stop the process there.
    using StepHook = std::function<void(const QString &step)>;

    TableAxisMutationApplier(LocalDatabase &main, QString yearDirectory, const AxisMutationJournalStore &journal,
                             std::optional<int> year, OpenUserData openUserData = {});

    void apply(const QString &id, bool allowWarnings);
    void rollback(const QString &id);
    // Finishes every interrupted apply or rollback of this year's files;
    // returns the ids it settled.
    QStringList recoverInterrupted();

    void setStepHook(StepHook hook) { _hook = std::move(hook); }

    // Sorted names of the user-data files of the year folder.
    QStringList userDataFileNames() const;

private:
    struct Target;

    void bindLiveIds(AxisMutationBatch &batch) const;
    JsonHolder buildSnapshot(const AxisMutationBatch &batch) const;
    void applyStructure(LocalDatabase &tx, const AxisMutationBatch &batch) const;
    void applyFormulaChanges(LocalDatabase &tx, const AxisMutationBatch &batch) const;
    void shiftAllUserData(const AxisMutationBatch &batch);
    void restoreAll(const QString &id, const axis_snapshot_codec::Snapshot &snapshot, qint64 tableId);
    void restoreSchemaSnapshot(LocalDatabase &tx, const axis_snapshot_codec::Snapshot &snapshot, qint64 tableId) const;
    void restoreUserDataFile(LocalDatabase &database, const QString &batchDir,
                             const axis_snapshot_codec::UserDataFile &fileEntry, qint64 tableId) const;
    void checkSnapshotFits(const axis_snapshot_codec::Snapshot &snapshot, qint64 tableId) const;
    QList<qint64> indicatorLeafIds(const AxisMutationBatch &batch) const;
    QHash<qint64, std::optional<qint64>> loadIndicatorsParentMap(LocalDatabase &db) const;
    std::shared_ptr<LocalDatabase> openUserData(const QString &fileName) const;
    void writeMarker(const QString &id, const QString &action) const;
    void removeMarker(const QString &id) const;
    void step(const QString &name) const;

    LocalDatabase &_main;
    QString _yearDirectory;
    const AxisMutationJournalStore &_journal;
    std::optional<int> _year;
    OpenUserData _openUserData;
    AxisMutationFormTableLookup _lookup;
    StepHook _hook;
};
