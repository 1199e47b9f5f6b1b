/*
 * Offers the table structure interface in two forms: one that works on local year databases and a
 * journal, and one for when no local database is open to editing. The local form keeps the
 * database pair, journal, folder and year for its whole life and lends them to short-lived
 * planners and appliers. The other form throws on requests that need a batch, but answers the
 * draft lookup and the recovery call with empty results, so those two can be called in either
 * mode.
 */
#pragma once

#include "core/database/year_sqlite_databases.h"
#include "features/table_structure/data/table_structure_repository.h"
#include "shared/domain/axis_mutation_journal_store.h"

// Structural edits over the open year pair of this machine and the journal
// under the application root.
class LocalTableStructureRepository : public TableStructureRepository {
public:
    LocalTableStructureRepository(YearSqliteDatabases pair, const QString &applicationRoot);

    AxisMutationBatch plan(const TableAxisMutationPlanRequest &request) override;
    std::optional<AxisMutationBatch> openDraft(const QString &formName, const QString &tableName) override;
    QList<AxisMutationIndexEntry> listBatches(const QString &formName, const QString &tableName) override;
    std::optional<AxisMutationBatch> loadForReview(const QString &id) override;
    std::optional<AxisMutationBatch> loadBatch(const QString &id) override;
    void saveBatch(const AxisMutationBatch &batch) override;
    AxisMutationBatch refreshFormulaChanges(AxisMutationBatch batch) override;
    FormulaDecodeInvariantResult decodeItem(const AxisMutationBatch &batch, const AxisMutationChangeItem &item,
                                           const QString &afterText) override;
    void apply(const QString &id, bool allowWarnings) override;
    void rollback(const QString &id) override;
    void discard(const QString &id) override;
    QStringList recoverInterrupted() override;

private:
    // The planner keeps references to the main database and the journal of this object, so it must
    // not outlive the repository.
    TableAxisMutationPlanner planner() const;
    // The class keyword names the applier type in place, so this header does not need its
    // definition; the source file includes it before building one.
    class TableAxisMutationApplier applier() const;

    YearSqliteDatabases _pair;
    AxisMutationJournalStore _journal;
    QString _yearDirectory;
    // Empty when the database folder is not named by a number.
    std::optional<int> _year;
};

// The store offered when the program works through the server.
class UnavailableTableStructureRepository : public TableStructureRepository {
public:
    AxisMutationBatch plan(const TableAxisMutationPlanRequest &) override { fail(); }
    // Reports that there is no draft instead of throwing, so a caller can ask without handling an
    // error.
    std::optional<AxisMutationBatch> openDraft(const QString &, const QString &) override { return std::nullopt; }
    QList<AxisMutationIndexEntry> listBatches(const QString &, const QString &) override { fail(); }
    std::optional<AxisMutationBatch> loadForReview(const QString &) override { fail(); }
    std::optional<AxisMutationBatch> loadBatch(const QString &) override { fail(); }
    void saveBatch(const AxisMutationBatch &) override { fail(); }
    AxisMutationBatch refreshFormulaChanges(AxisMutationBatch) override { fail(); }
    FormulaDecodeInvariantResult decodeItem(const AxisMutationBatch &, const AxisMutationChangeItem &,
                                           const QString &) override
    {
        fail();
    }
    void apply(const QString &, bool) override { fail(); }
    void rollback(const QString &) override { fail(); }
    void discard(const QString &) override { fail(); }
    // An empty list means nothing was recovered.
    QStringList recoverInterrupted() override { return {}; }

private:
    // Being marked as never returning lets the overrides with a result type end in this call
    // without a return statement.
    [[noreturn]] static void fail();
};
