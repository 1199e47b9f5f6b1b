#pragma once

#include "shared/services/formula/formula_axis_remapper.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

enum class AxisMutationZone { data, fixed };

// Stored row and column numbers stay below a million (moves park lines
// there); no operation inserts or deletes more lines than a table can hold.
inline constexpr qint64 kMaxAxisLine = 999999;
inline constexpr qint64 kMaxAxisCount = 100000;

// One structural operation on one axis of one table. Pivots are grid
// indices (header rows and side-title columns included) of the table as it
// stood before the first operation of its list. Its JSON form
// (axis_mutation_journal_codec.h) is also the element of the migration maps
// written beside form structure files.
struct AxisMutationStructureOps {
    FormulaAxisKind axis = FormulaAxisKind::row;
    FormulaAxisMutationOp operation = FormulaAxisMutationOp::insert;
    AxisMutationZone zone = AxisMutationZone::data;
    qint64 schemaPivot = 1;
    qint64 count = 1;
    std::optional<qint64> formulaPivot;
    qint64 moveDelta = 0;
    qint64 adjustFixedRowsBy = 0;
    qint64 adjustFixedColumnsBy = 0;
    // Exactly `count` maps each (line number → planned title text).
    QList<QMap<qint64, QString>> sideTitles;
    QList<QMap<qint64, QString>> topTitles;

    // Brings both title lists to exactly `count` maps.
    void normalizeTitles();

    // "+стр.5×3", "−гр.7", "↑стр.4×2".
    QString shortLabel() const;
    // Planned title of inserted slot `slot` (0-based) over title lines
    // 1..lines: trimmed, blanks and repeats of the last kept one skipped,
    // joined with " -> ".
    QString joinedSideTitle(qint64 slot, qint64 lines) const;
    QString joinedTopTitle(qint64 slot, qint64 lines) const;
    // Gives data-zone operations (and columns of either zone) the formula
    // pivot older batches lack or stored in the old column form.
    AxisMutationStructureOps withEnsuredFormulaPivot(qint64 fixedColumns, qint64 fixedRows) const;

    bool operator==(const AxisMutationStructureOps &) const = default;
};
