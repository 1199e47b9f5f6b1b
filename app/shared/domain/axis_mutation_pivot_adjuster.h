#pragma once

#include "shared/domain/axis_mutation_structure_ops.h"

#include <QList>

// Where an operation of a batch really acts: its pivot, numbered in the
// layout before the batch, mapped through the operations before it.
namespace AxisMutationPivotAdjuster {

// The grid index that base grid index `pivot` has after `ops` (only those
// of `axis` count), applied in order.
qint64 adjustSchemaPivot(FormulaAxisKind axis, qint64 pivot, const QList<AxisMutationStructureOps> &ops);

// The pivot each operation of `ops` really acts on, in one pass.
QList<qint64> adjustedPivots(const QList<AxisMutationStructureOps> &ops);

} // namespace AxisMutationPivotAdjuster
