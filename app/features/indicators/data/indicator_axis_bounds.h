#pragma once

#include <QtGlobal>

// Where the axis titles and formula cells of a methodology table may stand.
// Insertion and deletion of an axis move the later rows through an offset
// of 1,000,000 and back, so every index stays below it: a moved row then
// never lands on one that has not moved yet, and no sum leaves the integer.
namespace indicator_axis_bounds {

inline constexpr qint64 kShiftOffset = 1'000'000;

// Title indices and formula rows count from 0, the header axis. A formula
// column may be negative: methodology files keep cells left of the table,
// which the whole-table replace leaves alone.
bool isTitleAxisIndex(qint64 axisIndex);
bool isFormulaRow(qint64 row);
bool isFormulaColumn(qint64 column);

// Each refuses a value outside its range, before anything is read or sent,
// with an argument error that names the value and carries it.
void requireTitleAxisIndex(qint64 axisIndex);
void requireFormulaCell(qint64 row, qint64 column);
// A data axis (1 or more) to insert at or to delete.
void requireInsertionIndex(qint64 axisIndex);
void requireDeletionIndex(qint64 axisIndex);

} // namespace indicator_axis_bounds
