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

qint64 adjustSchemaPivot(FormulaAxisKind axis, qint64 pivot, const QList<AxisMutationStructureOps> &ops)
{
    qint64 x = pivot;
    for (qsizetype i = 0; i < ops.size(); ++i) {
        if (ops[i].axis != axis)
            continue;
        const qint64 p = adjustSchemaPivot(axis, ops[i].schemaPivot, ops.mid(0, i));
        x = moveBy(ops[i], p, x);
    }
    return x;
}

} // namespace AxisMutationPivotAdjuster
