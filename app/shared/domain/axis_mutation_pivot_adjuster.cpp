/*
 * Carries row or column numbers forward through a batch's operations and traces final numbers back
 * to where they came from. moveBy applies one operation to one number, and the two "Through"
 * helpers chain it over the first upTo operations of the same axis. The position lists are built
 * front to back, each entry from the ones before it; traceFinalLogical walks the same positions
 * backwards.
 */
#include "shared/domain/axis_mutation_pivot_adjuster.h"

namespace AxisMutationPivotAdjuster {

namespace {

qint64 moveBy(const AxisMutationStructureOps &op, qint64 p, qint64 x)
{
    switch (op.operation) {
    // With p = 3 and count = 2, number 2 stays and 3 becomes 5.
    case FormulaAxisMutationOp::insert:
        return x >= p ? x + op.count : x;
    // With p = 3 and count = 2, number 5 becomes 3. The removed 3 and 4 also become 3, the place
    // of whatever followed them.
    case FormulaAxisMutationOp::remove:
        if (x >= p + op.count)
            return x - op.count;
        return x >= p ? p : x;
    // Moves a single line; count plays no part. With p = 2 and d = 3, 2 becomes 5 while 3, 4 and 5
    // become 2, 3 and 4.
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

// Needs positions filled only below upTo, so schemaPositions can pass the list it is still
// building.
qint64 schemaThrough(FormulaAxisKind axis, qint64 x, const QList<AxisMutationStructureOps> &ops,
                     const QList<qint64> &positions, qsizetype upTo)
{
    for (qsizetype i = 0; i < upTo; ++i)
        if (ops[i].axis == axis)
            x = moveBy(ops[i], positions[i], x);
    return x;
}

std::optional<qint64> formulaThrough(FormulaAxisKind axis, std::optional<qint64> pivot,
                                     const QList<AxisMutationStructureOps> &ops,
                                     const QList<std::optional<qint64>> &positions, qsizetype upTo)
{
    if (!pivot)
        return std::nullopt;
    qint64 x = *pivot;
    for (qsizetype i = 0; i < upTo; ++i) {
        // An operation without a formula pivot shifts no formula numbers, nor does one whose
        // position is below 1.
        if (ops[i].axis != axis || !ops[i].formulaPivot)
            continue;
        const auto p = positions[i];
        if (!p || *p < 1)
            continue;
        x = moveBy(ops[i], *p, x);
    }
    return x;
}

} // namespace

QList<qint64> schemaPositions(const QList<AxisMutationStructureOps> &ops)
{
    QList<qint64> positions;
    positions.reserve(ops.size());
    // Inserts of one line at base 2 and base 4 act at 2 and 5, as the first pushes the second
    // down.
    for (qsizetype i = 0; i < ops.size(); ++i)
        positions.append(schemaThrough(ops[i].axis, ops[i].schemaPivot, ops, positions, i));
    return positions;
}

QList<std::optional<qint64>> formulaPositions(const QList<AxisMutationStructureOps> &ops)
{
    QList<std::optional<qint64>> positions;
    positions.reserve(ops.size());
    // An operation without a formula pivot still gets an empty entry, so indexes match ops.
    for (qsizetype i = 0; i < ops.size(); ++i)
        positions.append(formulaThrough(ops[i].axis, ops[i].formulaPivot, ops, positions, i));
    return positions;
}

QList<qint64> adjustedPivots(const QList<AxisMutationStructureOps> &ops)
{
    return schemaPositions(ops);
}

qint64 adjustSchemaPivot(FormulaAxisKind axis, qint64 pivot, const QList<AxisMutationStructureOps> &ops)
{
    return schemaThrough(axis, pivot, ops, schemaPositions(ops), ops.size());
}

std::optional<qint64> adjustFormulaPivot(FormulaAxisKind axis, std::optional<qint64> pivot,
                                         const QList<AxisMutationStructureOps> &ops)
{
    return formulaThrough(axis, pivot, ops, formulaPositions(ops), ops.size());
}

FinalLogicalOrigin traceFinalLogical(FormulaAxisKind axis, qint64 n, const QList<AxisMutationStructureOps> &ops)
{
    const auto positions = formulaPositions(ops);
    // The last operation is undone first, as positions[i] is numbered in the layout just before
    // operation i.
    for (qsizetype i = ops.size() - 1; i >= 0; --i) {
        const auto &op = ops[i];
        if (op.axis != axis || !positions[i])
            continue;
        const qint64 p = *positions[i];
        switch (op.operation) {
        case FormulaAxisMutationOp::insert:
            // With p = 3 and count = 2, 6 goes back to 4, while 4 is itself inserted, at offset 1.
            if (n >= p + op.count)
                n -= op.count;
            else if (n >= p)
                return {std::nullopt, i, n - p};
            break;
        case FormulaAxisMutationOp::move: {
            const qint64 d = op.moveDelta;
            if (d == 0)
                break;
            const qint64 t = p + d;
            // With p = 2 and d = 3, 5 goes back to 2, and 2, 3 and 4 go back to 3, 4 and 5.
            if (n == t)
                n = p;
            else if (d > 0 && p <= n && n < t)
                n += 1;
            else if (d < 0 && t < n && n <= p)
                n -= 1;
            break;
        }
        case FormulaAxisMutationOp::remove:
            if (n >= p)
                n += op.count;
            break;
        }
    }
    return {n, -1, 0};
}

std::optional<qint64> mapFinalLogicalToBase(FormulaAxisKind axis, qint64 n, const QList<AxisMutationStructureOps> &ops)
{
    return traceFinalLogical(axis, n, ops).base;
}

} // namespace AxisMutationPivotAdjuster
