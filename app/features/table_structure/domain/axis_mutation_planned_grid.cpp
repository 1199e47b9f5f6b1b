/*
 * Builds the layout a table would have with an open draft and translates positions between the
 * stored and the shown grid. build first lays out the preview slots, then derives the index maps,
 * and uses them to move sizes, title blocks and planned titles; the lookups afterwards rely on
 * what it filled. Slots and layout entries count from 1, while the row and column lookups count
 * from 0. Deleted lines keep a shown position, but the way back from that position to the stored
 * grid yields none.
 */
#include "features/table_structure/domain/axis_mutation_planned_grid.h"

#include <QHash>

namespace {

// The column comes first: column 3, row 5 gives \"3_5\". splitKey takes the parts apart in the
// same order.
QString cellKey(int column, int row)
{
    return QString::number(column) + QLatin1Char('_') + QString::number(row);
}

std::pair<int, int> splitKey(const QString &key)
{
    const qsizetype cut = key.lastIndexOf(QLatin1Char('_'));
    // A part that is no number becomes 0, which matches no entry in the maps of shownValues.
    return {key.left(cut).toInt(), key.mid(cut + 1).toInt()};
}

// 1-based base index → 1-based shown index.
QHash<int, int> positions(const QList<AxisMutationPreviewSlot> &slotList)
{
    QHash<int, int> out;
    // Deleted slots still have a base index and are included; inserted ones are skipped. Slots 1,
    // new, 2 give 1 → 1 and 2 → 3.
    for (qsizetype i = 0; i < slotList.size(); ++i)
        if (slotList[i].baseIndex)
            out.insert(int(*slotList[i].baseIndex), int(i) + 1);
    return out;
}

} // namespace

AxisMutationPlannedGrid AxisMutationPlannedGrid::build(const FormTableLayoutForEntry &stored, const AxisMutationBatch &draft)
{
    AxisMutationPlannedGrid g;
    g.preview = AxisMutationDraftPreview::build(stored.totalColumns, stored.totalRows, draft.ops);
    FormTableLayoutForEntry &l = g.layout;
    l.tableId = stored.tableId;
    l.floatType = stored.floatType;
    l.scan = stored.scan;
    l.isCalculatedForm = stored.isCalculatedForm;
    // The totals count inserted lines and deleted ones alike, because both are shown.
    l.totalRows = int(g.preview.rowSlots.size());
    l.totalColumns = int(g.preview.colSlots.size());
    l.fixedRows = stored.fixedRows;
    l.fixedColumns = stored.fixedColumns;
    // Inserts in the fixed zone enlarge the header: two fixed rows and an insert of one make
    // three. Removals do not shrink it, since the deleted lines are still on show.
    for (const auto &op : draft.ops)
        if (op.zone == AxisMutationZone::fixed && op.operation == FormulaAxisMutationOp::insert)
            (op.axis == FormulaAxisKind::row ? l.fixedRows : l.fixedColumns) += int(op.count);
    const QHash<int, int> rowAt = positions(g.preview.rowSlots);
    const QHash<int, int> colAt = positions(g.preview.colSlots);
    // Both sides drop by one here, from the 1-based slots to the 0-based indices of the lookups.
    for (auto it = rowAt.begin(); it != rowAt.end(); ++it)
        g.shownRowByStored.insert(it.key() - 1, it.value() - 1);
    for (auto it = colAt.begin(); it != colAt.end(); ++it)
        g.shownColumnByStored.insert(it.key() - 1, it.value() - 1);
    // Heights move with their rows; an inserted row gets no entry of its own.
    for (auto it = stored.rowHeightsByIndex.begin(); it != stored.rowHeightsByIndex.end(); ++it)
        if (rowAt.contains(it.key()))
            l.rowHeightsByIndex.insert(rowAt.value(it.key()), it.value());
    for (auto it = stored.columnWidthsByIndex.begin(); it != stored.columnWidthsByIndex.end(); ++it)
        if (colAt.contains(it.key()))
            l.columnWidthsByIndex.insert(colAt.value(it.key()), it.value());

    // Each title block keeps its anchor and far corner, moved to where their
    // rows and columns are shown.
    // The cells are taken in the order of their keys as texts: where two
    // moved blocks overlap, the later one holds.
    QHash<std::pair<int, int>, std::pair<int, int>> farCorner;
    // The far corners are gathered in a pass of their own, because a block can be placed only once
    // all cells naming its anchor have been seen. A new entry starts at {0, 0}, below any 1-based
    // cell, so the maximum works from the first cell on.
    stored.forEachTitleCell([&farCorner](const FormTableTitleCell &cell) {
        if (!cell.anchor)
            return;
        auto &corner = farCorner[*cell.anchor];
        corner = {std::max(corner.first, cell.row), std::max(corner.second, cell.column)};
    });
    stored.forEachTitleCellInKeyOrder([&](const FormTableTitleCell &cell) {
        if (!cell.text)
            return;
        const int r = cell.row, c = cell.column;
        // Leaves out cells beyond the counted rows and columns. Titles of deleted lines pass, as
        // those lines are in the maps.
        if (!rowAt.contains(r) || !colAt.contains(c))
            return;
        const int shownRow = rowAt.value(r), shownColumn = colAt.value(c);
        l.setTitleText(shownRow, shownColumn, *cell.text);
        // A cell that no other names as anchor is its own far corner and becomes a block of one.
        const auto corner = farCorner.value({r, c}, {r, c});
        // Mapping the corner separately from the anchor lets a block grow around an insert: rows 2
        // to 3 with a new row between them become 2 to 4. A corner outside the map falls back to
        // the anchor's shown row.
        const int endRow = rowAt.value(std::max(corner.first, r), shownRow);
        const int endColumn = colAt.value(std::max(corner.second, c), shownColumn);
        l.addTitleBlock(shownRow, shownColumn, endRow, endColumn);
        if (cell.horizontalAlign)
            l.setTitleHorizontalAlign(shownRow, shownColumn, *cell.horizontalAlign);
        if (cell.verticalAlign)
            l.setTitleVerticalAlign(shownRow, shownColumn, *cell.verticalAlign);
        if (cell.style)
            l.setTitleStyle(shownRow, shownColumn, *cell.style);
    });
    // New rows show their planned side titles, new columns their top titles.
    for (qsizetype i = 0; i < g.preview.rowSlots.size(); ++i) {
        const auto &s = g.preview.rowSlots[i];
        if (s.kind != AxisMutationPreviewSlotKind::inserted)
            continue;
        // opIndex counts in the whole operation list, which is why the preview had to be built
        // from this same draft.ops.
        const auto &op = draft.ops[*s.opIndex];
        const auto &titles = op.sideTitles.value(*s.slotIndex);
        // Titles are keyed by base column and put where that column is shown now. Blank ones are
        // skipped, and the crossing with an inserted column gets none, because such a column has
        // no base number.
        for (auto t = titles.begin(); t != titles.end(); ++t)
            if (colAt.contains(int(t.key())) && !t.value().trimmed().isEmpty())
                l.setTitleText(int(i) + 1, colAt.value(int(t.key())), t.value().trimmed());
    }
    for (qsizetype i = 0; i < g.preview.colSlots.size(); ++i) {
        const auto &s = g.preview.colSlots[i];
        if (s.kind != AxisMutationPreviewSlotKind::inserted)
            continue;
        const auto &op = draft.ops[*s.opIndex];
        const auto &titles = op.topTitles.value(*s.slotIndex);
        for (auto t = titles.begin(); t != titles.end(); ++t)
            if (rowAt.contains(int(t.key())) && !t.value().trimmed().isEmpty())
                l.setTitleText(rowAt.value(int(t.key())), int(i) + 1, t.value().trimmed());
    }
    return g;
}

// Answers just for kept rows. With slots 1, new, 2, shown row 2 gives stored row 1 and shown row 1
// gives none; a deleted row also gives none although its slot knows its base index.
std::optional<int> AxisMutationPlannedGrid::storedRow(int shownRow) const
{
    if (shownRow < 0 || shownRow >= preview.rowSlots.size())
        return std::nullopt;
    const auto &s = preview.rowSlots[shownRow];
    return s.kind == AxisMutationPreviewSlotKind::kept ? std::optional<int>(int(*s.baseIndex) - 1) : std::nullopt;
}

std::optional<int> AxisMutationPlannedGrid::storedColumn(int shownColumn) const
{
    if (shownColumn < 0 || shownColumn >= preview.colSlots.size())
        return std::nullopt;
    const auto &s = preview.colSlots[shownColumn];
    return s.kind == AxisMutationPreviewSlotKind::kept ? std::optional<int>(int(*s.baseIndex) - 1) : std::nullopt;
}

// Unlike storedRow, this answers for deleted rows too, since they still have a place in the grid.
std::optional<int> AxisMutationPlannedGrid::shownRow(int storedRow) const
{
    const auto it = shownRowByStored.constFind(storedRow);
    return it == shownRowByStored.cend() ? std::nullopt : std::optional<int>(*it);
}

std::optional<int> AxisMutationPlannedGrid::shownColumn(int storedColumn) const
{
    const auto it = shownColumnByStored.constFind(storedColumn);
    return it == shownColumnByStored.cend() ? std::nullopt : std::optional<int>(*it);
}

// Adds the planned header size, maps to the stored grid, then takes off the stored header size.
// With two stored header rows and one inserted among them, shown data row 0 is grid row 3, stored
// row 2 and so stored data row 0.
std::optional<std::pair<int, int>> AxisMutationPlannedGrid::storedDataCell(int shownDataRow, int shownDataColumn,
                                                                           const FormTableLayoutForEntry &stored) const
{
    const auto r = storedRow(shownDataRow + layout.fixedRows);
    const auto c = storedColumn(shownDataColumn + layout.fixedColumns);
    // A line can be data in one grid and header in the other after a move; such a cell has no data
    // position.
    if (!r || !c || *r < stored.fixedRows || *c < stored.fixedColumns)
        return std::nullopt;
    return std::pair{*r - stored.fixedRows, *c - stored.fixedColumns};
}

// The reverse path, with the two header sizes swapped. A cell in a deleted line gets a shown
// position here, though storedDataCell gives none for that position.
std::optional<std::pair<int, int>> AxisMutationPlannedGrid::shownDataCell(int storedDataRow, int storedDataColumn,
                                                                          const FormTableLayoutForEntry &stored) const
{
    const auto r = shownRow(storedDataRow + stored.fixedRows);
    const auto c = shownColumn(storedDataColumn + stored.fixedColumns);
    if (!r || !c || *r < layout.fixedRows || *c < layout.fixedColumns)
        return std::nullopt;
    return std::pair{*r - layout.fixedRows, *c - layout.fixedColumns};
}

AxisMutationPreviewSlotKind AxisMutationPlannedGrid::rowKind(int shownRow) const
{
    // Positions outside the grid count as kept, so a caller need not check the range first.
    return shownRow >= 0 && shownRow < preview.rowSlots.size() ? preview.rowSlots[shownRow].kind
                                                                : AxisMutationPreviewSlotKind::kept;
}

AxisMutationPreviewSlotKind AxisMutationPlannedGrid::columnKind(int shownColumn) const
{
    return shownColumn >= 0 && shownColumn < preview.colSlots.size() ? preview.colSlots[shownColumn].kind
                                                                      : AxisMutationPreviewSlotKind::kept;
}

QMap<QString, double> AxisMutationPlannedGrid::shownValues(const QMap<QString, double> &stored) const
{
    // The numbers in the value keys are one above the 1-based slot positions, hence the + 1 and +
    // 2. With row slots 1, new, 2 and an unchanged first column, key \"2_3\" becomes \"2_4\".
    QHash<int, int> rowAt, colAt;
    for (qsizetype i = 0; i < preview.rowSlots.size(); ++i)
        if (preview.rowSlots[i].baseIndex)
            rowAt.insert(int(*preview.rowSlots[i].baseIndex) + 1, int(i) + 2);
    for (qsizetype i = 0; i < preview.colSlots.size(); ++i)
        if (preview.colSlots[i].baseIndex)
            colAt.insert(int(*preview.colSlots[i].baseIndex) + 1, int(i) + 2);
    QMap<QString, double> out;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const auto [column, row] = splitKey(it.key());
        // Values whose row or column is not in the preview are dropped; those of deleted lines
        // stay.
        if (rowAt.contains(row) && colAt.contains(column))
            out.insert(cellKey(colAt.value(column), rowAt.value(row)), it.value());
    }
    return out;
}
