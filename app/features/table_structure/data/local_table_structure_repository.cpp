/*
 * Runs structural table edits against one year's databases by handing each call to a planner, an
 * applier or the journal. Planner and applier are built anew for every call from the same main
 * database, journal and year, so the state shared between calls is what the databases and the
 * journal hold. A batch id ties the steps together: the journal finds and loads a batch by it, and
 * the applier applies or rolls it back by it.
 */
#include "features/table_structure/data/local_table_structure_repository.h"

#include "core/utils/app_error.h"
#include "features/table_structure/data/local_table_axis_mutation_applier.h"

#include <QDir>
#include <QFileInfo>

LocalTableStructureRepository::LocalTableStructureRepository(YearSqliteDatabases pair, const QString &applicationRoot)
    : _pair(std::move(pair)), _journal(applicationRoot)
{
    // The year pair lives in <storage>/<year>/: the folder names the year
    // whose stamp edited comments get and holds every user-data file.
    const QFileInfo main(_pair.main->path());
    // For a main database in <storage>/2024/ this keeps the path ending in 2024, and the folder
    // name then parses to the year 2024.
    _yearDirectory = main.absolutePath();
    bool ok = false;
    const int year = main.absoluteDir().dirName().toInt(&ok);
    // A folder name that is not a whole number leaves the year empty, and the planner then puts no
    // year stamp into control comments.
    if (ok)
        _year = year;
}

TableAxisMutationPlanner LocalTableStructureRepository::planner() const
{
    return TableAxisMutationPlanner(*_pair.main, _journal, _year);
}

TableAxisMutationApplier LocalTableStructureRepository::applier() const
{
    return TableAxisMutationApplier(*_pair.main, _yearDirectory, _journal, _year);
}

AxisMutationBatch LocalTableStructureRepository::plan(const TableAxisMutationPlanRequest &request)
{
    return planner().planOrAppend(request);
}

std::optional<AxisMutationBatch> LocalTableStructureRepository::openDraft(const QString &formName,
                                                                          const QString &tableName)
{
    const auto entry = _journal.findOpenDraftForFormTable(formName, tableName);
    if (!entry)
        return std::nullopt;
    auto batch = _journal.loadBatch(entry->id);
    // The index entry and the batch are read separately, so an entry whose batch cannot be loaded
    // also counts as no draft.
    if (!batch)
        return std::nullopt;
    bool missing = false;
    // Only data-zone operations count here: a batch whose sole operation without a formula pivot
    // lies in another zone is returned as loaded.
    for (const auto &op : batch->ops)
        missing |= op.zone == AxisMutationZone::data && !op.formulaPivot;
    if (missing)
        planner().repairMissingFormulaPivots(*batch);
    return batch;
}

QList<AxisMutationIndexEntry> LocalTableStructureRepository::listBatches(const QString &formName,
                                                                         const QString &tableName)
{
    return _journal.listBatchesForFormTable(formName, tableName);
}

std::optional<AxisMutationBatch> LocalTableStructureRepository::loadForReview(const QString &id)
{
    auto batch = _journal.loadBatch(id);
    // A batch that is absent or no longer open goes back exactly as the journal gave it, so a
    // finished one is not bound to the tables of today.
    if (!batch || !axis_mutation_names::isOpen(batch->meta.status))
        return batch;
    // One planner serves all the steps, each of which changes this same batch in place. Unlike
    // openDraft, the pivot repair is called here without a check first.
    const auto p = planner();
    p.bindLiveFormTableIds(*batch);
    p.repairMissingFormulaPivots(*batch);
    p.enrichControlComments(*batch);
    p.enrichCalculationConditionLocations(*batch);
    p.enrichIndicatorPaths(*batch);
    return batch;
}

std::optional<AxisMutationBatch> LocalTableStructureRepository::loadBatch(const QString &id)
{
    return _journal.loadBatch(id);
}

void LocalTableStructureRepository::saveBatch(const AxisMutationBatch &batch)
{
    _journal.saveBatch(batch);
}

// Works on its own copy, so the caller has to take the returned batch. Control comments come
// second because the scan rebuilds every item, and comments filled in earlier would be lost.
AxisMutationBatch LocalTableStructureRepository::refreshFormulaChanges(AxisMutationBatch batch)
{
    const auto p = planner();
    p.refreshFormulaChanges(batch);
    p.enrichControlComments(batch);
    return batch;
}

FormulaDecodeInvariantResult LocalTableStructureRepository::decodeItem(const AxisMutationBatch &batch,
                                                                      const AxisMutationChangeItem &item,
                                                                      const QString &afterText)
{
    return planner().decodeItem(batch, item, afterText);
}

void LocalTableStructureRepository::apply(const QString &id, bool allowWarnings)
{
    applier().apply(id, allowWarnings);
}

void LocalTableStructureRepository::rollback(const QString &id)
{
    applier().rollback(id);
}

void LocalTableStructureRepository::discard(const QString &id)
{
    // Changes the batch status in the journal and does not involve the applier.
    _journal.setBatchStatus(id, AxisMutationBatchStatus::discarded);
}

QStringList LocalTableStructureRepository::recoverInterrupted()
{
    return applier().recoverInterrupted();
}

void UnavailableTableStructureRepository::fail()
{
    throw AppError::state(QStringLiteral("Правка структуры доступна только с локальной БД"));
}
