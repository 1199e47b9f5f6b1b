#pragma once

#include "shared/domain/axis_mutation_structure_ops.h"

#include <QList>
#include <optional>

enum class AxisMutationPreviewSlotKind { kept, inserted, deleted };

// One position of a planned axis.
struct AxisMutationPreviewSlot {
    AxisMutationPreviewSlotKind kind = AxisMutationPreviewSlotKind::kept;
    std::optional<qint64> baseIndex; // kept and deleted: grid index before the batch
    std::optional<qint64> opIndex;   // inserted: the insert that made it
    std::optional<qint64> slotIndex; // inserted: its number within that insert

    bool operator==(const AxisMutationPreviewSlot &) const = default;
};

// An open draft laid out as it will look: rows and columns in their final
// order, inserted ones marked, deleted ones still shown in their places.
struct AxisMutationDraftPreview {
    QList<AxisMutationPreviewSlot> rowSlots;
    QList<AxisMutationPreviewSlot> colSlots;
    QList<AxisMutationStructureOps> ops;

    // Counts are the table's grid rows and columns, headers included.
    static AxisMutationDraftPreview build(qint64 baseColumnCount, qint64 baseRowCount,
                                          const QList<AxisMutationStructureOps> &ops);

    // The planned title of an inserted row (column) at a formula number of the
    // final layout; none for one that exists before the batch.
    static std::optional<QString> plannedRowTitleForFinalLogical(qint64 row, qint64 fixedColumnsBefore,
                                                                 const QList<AxisMutationStructureOps> &ops);
    static std::optional<QString> plannedColTitleForFinalLogical(qint64 column, qint64 fixedRowsBefore,
                                                                 const QList<AxisMutationStructureOps> &ops);
};
