#include "shared/domain/axis_mutation_pivot_adjuster.h"

namespace AxisMutationPivotAdjuster {

namespace {

qint64 moveBy(const AxisMutationStructureOps &op, qint64 p, qint64 x)
{
    switch (op.operation) {
    case FormulaAxisMutationOp::insert:
        return x >= p ? x + op.count : x;
    case FormulaAxisMutationOp::remove:
        if (x >= p + op.count)
            return x - op.count;
        return x >= p ? p : x;
    case FormulaAxisMutationOp::move: {
        const qint64 d = op.moveDelta;
        if (d == 0)
            return x;
        const qint64 t = p + d;
        if (x == p)
            return t;
        if (d > 0 && p < x && x <= t)
            return x - 1;
        if (d < 0 && t <= x && x < p)
            return x + 1;
        return x;
    }
    }
    return x;
}

} // namespace

QList<qint64> adjustedPivots(const QList<AxisMutationStructureOps> &ops)
{
    // Each pivot is mapped through the operations before it, whose own
    // pivots are already known: quadratic at worst, never exponential.
    QList<qint64> pivots;
    pivots.reserve(ops.size());
    for (qsizetype i = 0; i < ops.size(); ++i) {
        qint64 x = ops[i].schemaPivot;
        for (qsizetype j = 0; j < i; ++j)
            if (ops[j].axis == ops[i].axis)
                x = moveBy(ops[j], pivots[j], x);
        pivots.append(x);
    }
    return pivots;
}

qint64 adjustSchemaPivot(FormulaAxisKind axis, qint64 pivot, const QList<AxisMutationStructureOps> &ops)
{
    const QList<qint64> pivots = adjustedPivots(ops);
    qint64 x = pivot;
    for (qsizetype i = 0; i < ops.size(); ++i)
        if (ops[i].axis == axis)
            x = moveBy(ops[i], pivots[i], x);
    return x;
}

} // namespace AxisMutationPivotAdjuster
