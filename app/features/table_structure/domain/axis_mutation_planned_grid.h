#pragma once

#include "features/table_structure/domain/axis_mutation_draft_preview.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/domain/axis_mutation_records.h"

#include <QHash>
#include <QMap>
#include <optional>

// The grid the table fill screen shows while a structure draft is open:
// the stored layout laid out along the draft's planned rows and columns
// (deleted ones still shown, new ones with their planned titles), and the
// way between its cells and the stored table's.
struct AxisMutationPlannedGrid {
    AxisMutationDraftPreview preview;
    FormTableLayoutForEntry layout;

    static AxisMutationPlannedGrid build(const FormTableLayoutForEntry &stored, const AxisMutationBatch &draft);

    // 0-based grid row (column) of the stored table a shown row (column)
    // stands for; none for a new or a deleted one, which takes no value.
    std::optional<int> storedRow(int shownRow) const;
    std::optional<int> storedColumn(int shownColumn) const;
    // 0-based shown row (column) of a stored one; deleted ones are still
    // shown, so only an index outside the stored table gives none.
    std::optional<int> shownRow(int storedRow) const;
    std::optional<int> shownColumn(int storedColumn) const;
    // The same ways between data cells (0-based data row, data column): the
    // planned grid may show more header rows and side columns than stored.
    std::optional<std::pair<int, int>> storedDataCell(int shownDataRow, int shownDataColumn,
                                                      const FormTableLayoutForEntry &stored) const;
    std::optional<std::pair<int, int>> shownDataCell(int storedDataRow, int storedDataColumn,
                                                     const FormTableLayoutForEntry &stored) const;
    AxisMutationPreviewSlotKind rowKind(int shownRow) const;
    AxisMutationPreviewSlotKind columnKind(int shownColumn) const;
    // Stored values ("<column>_<row>", stored addresses) keyed by the shown
    // cells; values of deleted rows and columns stay visible.
    QMap<QString, double> shownValues(const QMap<QString, double> &stored) const;

    // 0-based stored index → 0-based shown index.
    QHash<int, int> shownRowByStored;
    QHash<int, int> shownColumnByStored;
};
