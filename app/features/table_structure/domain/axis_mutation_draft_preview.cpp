/*
 * Lays out a draft by replaying its structural operations over the numbered lines of a table. Rows
 * and columns go through the same replay separately, each taking just the operations of its own
 * axis. Planned titles work the other way round: a final formula number is traced back to the
 * insert that made it, and that operation supplies the title. Inserted slots refer to operations
 * by position in the whole list, so the list and its order must stay the same for as long as a
 * preview is used.
 */
#include "features/table_structure/domain/axis_mutation_draft_preview.h"

#include "shared/domain/axis_mutation_pivot_adjuster.h"

namespace {

// Pivots are base numbers, not current positions, so each operation searches for its slot anew.
// With n = 3, inserting one line at 2 gives 1, new, 2, 3; removing 2 then marks the third slot and
// the length stays 4.
QList<AxisMutationPreviewSlot> plannedAxis(FormulaAxisKind axis, qint64 n, const QList<AxisMutationStructureOps> &ops)
{
    QList<AxisMutationPreviewSlot> planned;
    planned.reserve(qsizetype(std::max<qint64>(n, 0)));
    for (qint64 i = 1; i <= n; ++i)
        planned.append({AxisMutationPreviewSlotKind::kept, i, std::nullopt, std::nullopt});
    const auto firstBase = [&](qint64 base, bool keptOnly, bool atLeast) -> qsizetype {
        for (qsizetype k = 0; k < planned.size(); ++k) {
            const auto &s = planned[k];
            // Inserted slots have no base index, so they must be passed over before it is
            // dereferenced below.
            if (s.kind == AxisMutationPreviewSlotKind::inserted)
                continue;
            if (keptOnly && s.kind != AxisMutationPreviewSlotKind::kept)
                continue;
            if (atLeast ? *s.baseIndex >= base : *s.baseIndex == base)
                return k;
        }
        return -1;
    };
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const auto &op = ops[i];
        if (op.axis != axis)
            continue;
        switch (op.operation) {
        case FormulaAxisMutationOp::insert: {
            // Takes the first slot in shown order whose base number is at least the pivot, deleted
            // ones included. A second insert at the same pivot lands after the first, directly
            // before the base line. A pivot past the last line appends.
            qsizetype at = firstBase(op.schemaPivot, false, true);
            if (at < 0)
                at = planned.size();
            for (qint64 j = 0; j < op.count; ++j)
                planned.insert(at + j, {AxisMutationPreviewSlotKind::inserted, std::nullopt, i, j});
            break;
        }
        case FormulaAxisMutationOp::remove:
            for (qint64 j = 0; j < op.count; ++j) {
                // Each base number is looked up separately, so a range is found even after moves
                // have split it. Numbers that are absent or already deleted are passed over.
                const qsizetype at = firstBase(op.schemaPivot + j, true, false);
                if (at >= 0)
                    planned[at].kind = AxisMutationPreviewSlotKind::deleted;
            }
            break;
        case FormulaAxisMutationOp::move: {
            const qsizetype at = firstBase(op.schemaPivot, false, false);
            if (at < 0 || op.moveDelta == 0)
                break;
            // The distance counts shown slots, inserted and deleted ones too, and stops at the
            // ends: in four slots, position 1 moved by 5 lands at 3. A found slot means the list
            // is not empty, so the upper bound is never negative.
            const qsizetype target = std::clamp<qsizetype>(at + op.moveDelta, 0, planned.size() - 1);
            if (target != at)
                planned.move(at, target);
            break;
        }
        }
    }
    return planned;
}

std::optional<QString> plannedTitle(FormulaAxisKind axis, qint64 n, qint64 lines,
                                    const QList<AxisMutationStructureOps> &ops)
{
    const auto origin = AxisMutationPivotAdjuster::traceFinalLogical(axis, n, ops);
    if (origin.insertedBy < 0)
        return std::nullopt;
    const auto &op = ops[origin.insertedBy];
    return axis == FormulaAxisKind::row ? op.joinedSideTitle(origin.insertedOffset, lines)
                                        : op.joinedTopTitle(origin.insertedOffset, lines);
}

} // namespace

AxisMutationDraftPreview AxisMutationDraftPreview::build(qint64 baseColumnCount, qint64 baseRowCount,
                                                         const QList<AxisMutationStructureOps> &ops)
{
    AxisMutationDraftPreview p;
    p.rowSlots = plannedAxis(FormulaAxisKind::row, baseRowCount, ops);
    p.colSlots = plannedAxis(FormulaAxisKind::col, baseColumnCount, ops);
    p.ops = ops;
    return p;
}

std::optional<QString> AxisMutationDraftPreview::plannedRowTitleForFinalLogical(qint64 row, qint64 fixedColumnsBefore,
                                                                                const QList<AxisMutationStructureOps> &ops)
{
    return plannedTitle(FormulaAxisKind::row, row, fixedColumnsBefore, ops);
}

std::optional<QString> AxisMutationDraftPreview::plannedColTitleForFinalLogical(qint64 column, qint64 fixedRowsBefore,
                                                                                const QList<AxisMutationStructureOps> &ops)
{
    return plannedTitle(FormulaAxisKind::col, column, fixedRowsBefore, ops);
}
