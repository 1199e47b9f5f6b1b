#pragma once

#include "shared/domain/axis_mutation_structure_ops.h"

#include <QList>
#include <optional>

// Where an operation of a batch really acts: its pivot, numbered in the
// layout before the batch, mapped through the operations before it. The
// position of each operation is computed once and reused, so a batch of n
// operations costs n² steps, not 2ⁿ.
namespace AxisMutationPivotAdjuster {

// The grid index that base grid index `pivot` has after `ops` (only those
// of `axis` count), applied in order.
qint64 adjustSchemaPivot(FormulaAxisKind axis, qint64 pivot, const QList<AxisMutationStructureOps> &ops);
// The same for a formula number; only operations with a formula pivot count.
std::optional<qint64> adjustFormulaPivot(FormulaAxisKind axis, std::optional<qint64> pivot,
                                         const QList<AxisMutationStructureOps> &ops);
// Where formula number `number` after all ops comes from: its base number,
// or the insert operation (index in `ops`) and the place within the run it
// inserted.
struct FinalLogicalOrigin {
    std::optional<qint64> base;
    qsizetype insertedBy = -1;
    qint64 insertedOffset = 0;
};
FinalLogicalOrigin traceFinalLogical(FormulaAxisKind axis, qint64 number, const QList<AxisMutationStructureOps> &ops);
// The base formula number of formula number `number` after all ops; none
// for a row or column the ops insert.
std::optional<qint64> mapFinalLogicalToBase(FormulaAxisKind axis, qint64 number,
                                            const QList<AxisMutationStructureOps> &ops);

// Where each operation acts (grid index / formula number); entry i for op i.
QList<qint64> schemaPositions(const QList<AxisMutationStructureOps> &ops);
QList<std::optional<qint64>> formulaPositions(const QList<AxisMutationStructureOps> &ops);

// The pivot each operation of `ops` really acts on, in one pass.
QList<qint64> adjustedPivots(const QList<AxisMutationStructureOps> &ops);

} // namespace AxisMutationPivotAdjuster
