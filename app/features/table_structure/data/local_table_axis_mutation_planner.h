#pragma once

#include "features/table_structure/data/local_axis_mutation_decode_helper.h"
#include "features/table_structure/data/local_axis_mutation_form_table_lookup.h"
#include "shared/domain/axis_mutation_journal_store.h"
#include "shared/services/formula/formula_axis_remapper.h"
#include "shared/services/formula/formula_decode_invariant_checker.h"

#include <QHash>
#include <optional>

class LocalDatabase;

// One structural edit as the table fill screen asks for it. Pivots are grid
// indices of the stored table, before any operation of the draft.
struct TableAxisMutationPlanRequest {
    QString formName;
    QString tableName;
    FormulaAxisKind axis = FormulaAxisKind::row;
    FormulaAxisMutationOp operation = FormulaAxisMutationOp::insert;
    AxisMutationZone zone = AxisMutationZone::data;
    qint64 schemaPivot = 1;
    qint64 count = 1;
    qint64 moveDelta = 0;
    std::optional<qint64> formulaPivot;
};

// Where structural edits of a table enter the journal, and the formula
// change scan of a draft. Nothing in the database changes here; the applier
// does that. Works on the open year's local main database only.
class TableAxisMutationPlanner {
public:
    // The largest insert a request may ask for: a draft is laid out slot by
    // slot on the screen, and a count from a typing slip must not hang it.
    static constexpr qint64 kMaxInsertCount = 1000;

    // year: the report year stamped into control comments (none: no stamp).
    TableAxisMutationPlanner(LocalDatabase &database, const AxisMutationJournalStore &journal,
                             std::optional<int> year);

    AxisMutationBatch planOrAppend(const TableAxisMutationPlanRequest &request) const;
    AxisMutationBatch &bindLiveFormTableIds(AxisMutationBatch &batch) const;
    AxisMutationBatch &repairMissingFormulaPivots(AxisMutationBatch &batch) const;
    AxisMutationBatch &saveStructureOps(AxisMutationBatch &batch) const;
    AxisMutationBatch &enrichControlComments(AxisMutationBatch &batch) const;
    AxisMutationBatch &enrichCalculationConditionLocations(AxisMutationBatch &batch) const;
    AxisMutationBatch &enrichIndicatorPaths(AxisMutationBatch &batch) const;
    // The formula change scan: every item is rebuilt.
    AxisMutationBatch &refreshFormulaChanges(AxisMutationBatch &batch) const;

    // The decode of one item again (the review's "Пересчитать расшифровку").
    FormulaDecodeInvariantResult decodeItem(const AxisMutationBatch &batch, const AxisMutationChangeItem &item,
                                           const QString &afterText) const;

    QHash<qint64, QString> loadIndicatorsPaths(const QList<qint64> &ids) const;

private:
    struct TableInfo {
        qint64 fixedColumns = 0;
        qint64 fixedRows = 0;
    };
    struct ControlRow {
        qint64 id = 0;
        QString formName;
        QString tableName;
        QString left;
        QString right;
        QString cycl;
        QString comment;
    };
    struct ScanContext {
        qint64 fixedColumns = 0;
        qint64 fixedRows = 0;
        QString formName;
        QString tableName;
        qint64 tableId = 0;
        QList<AxisMutationStructureOps> ops;
    };

    TableInfo loadTableInfo(qint64 tableId) const;
    static QList<AxisMutationStructureOps> ensureFormulaPivots(const QList<AxisMutationStructureOps> &ops,
                                                               qint64 fixedColumns, qint64 fixedRows);
    QList<ControlRow> loadRelevantControls(const QString &formName, const QString &tableName) const;
    std::optional<AxisMutationChangeItem> buildFormulaChangeForOps(const ScanContext &ctx, const QString &text,
                                                                   const std::optional<QString> &ownerForm,
                                                                   const std::optional<QString> &ownerTable,
                                                                   const QString &id, AxisMutationChangeKind kind,
                                                                   const Json &ref, bool isCycleField,
                                                                   const std::optional<QString> &commentBefore,
                                                                   const QStringList &controlExpressions) const;
    FormulaDecodeInvariantResult decodePair(const ScanContext &ctx, const QString &ownerForm, const QString &ownerTable,
                                           const QString &before, const QString &after) const;
    QMap<QString, QList<JsonHolder>> buildNeighbors(const ScanContext &ctx, FormulaAxisKind axis, qint64 pivot,
                                              const QList<qint64> &touched) const;

    LocalDatabase &_database;
    const AxisMutationJournalStore &_journal;
    std::optional<int> _year;
    FormulaAxisRemapper _remapper;
    FormulaDecodeInvariantChecker _checker;
    AxisMutationDecodeHelper _decoder;
    AxisMutationFormTableLookup _lookup;
    TableAxisTitleResolver _titles;
};

// The table-name marker patterns a formula of the table may contain.
QStringList axisMutationTableMarkerLikePatterns(const QString &tableName);
