/*
 * Maps 0-based grid cells to 1-based stored title cells and decides what an edit request on a cell
 * leads to. resolveEditableTitleTarget is the central lookup, which the selection and merge
 * methods run over the cells of a selection, dropping duplicates. editCellAction makes its own
 * tests because it must also tell inserted rows and columns apart. The layout and the optional
 * draft are set at construction and only read afterwards, so a change in either calls for a new
 * object.
 */
#include "features/form_data_entry/domain/form_table_title_targets.h"

#include <algorithm>

using worksheet::CellCoordinate;
using worksheet::CellRange;

FormTableTitleTargets::FormTableTitleTargets(const FormTableLayoutForEntry &layout, std::optional<TitleDraftSlots> draft)
    : _layout(layout), _draft(std::move(draft))
{
}

// Takes 1-based indices. With 2 fixed rows and 1 fixed column, (3, 2) is data, while (3, 1) is a
// side title and (2, 2) a header cell.
bool FormTableTitleTargets::isDataPosition(int row1, int column1) const
{
    return row1 > _layout.fixedRows && column1 > _layout.fixedColumns;
}

std::optional<TableTitleEditTarget> FormTableTitleTargets::resolveEditableTitleTarget(CellCoordinate cell) const
{
    const int a = cell.row + 1;
    const int b = cell.column + 1;
    if (cell.row < 0 || cell.column < 0)
        return std::nullopt;
    // Without a draft the grid and the stored table share their positions, so the grid cell plus
    // one is already the target.
    if (!_draft) {
        if (isDataPosition(a, b))
            return std::nullopt;
        return TableTitleEditTarget{a, b};
    }
    // The draft lists are indexed below, so a cell outside them has to be turned away first.
    if (cell.row >= _draft->rows.size() || cell.column >= _draft->columns.size())
        return std::nullopt;
    const TitleDraftAxisSlot &row = _draft->rows[cell.row];
    const TitleDraftAxisSlot &column = _draft->columns[cell.column];
    if (row.kind != TitleDraftAxisSlot::Kind::kept || column.kind != TitleDraftAxisSlot::Kind::kept)
        return std::nullopt;
    // The grid position decides whether it is a title cell; the stored
    // position is what gets written.
    if (isDataPosition(a, b))
        return std::nullopt;
    // The two positions drift apart once rows are inserted. With one row inserted above stored row
    // 3, that row sits at grid index 3, so a is 4 while the target row is 3.
    return TableTitleEditTarget{row.baseIndex, column.baseIndex};
}

TableTitleEditTargets FormTableTitleTargets::titleTargetsForSelectionContaining(
    CellCoordinate cell, const std::optional<CellRange> &selection) const
{
    // The clicked cell is resolved first, so a click on a data cell gives nothing even when the
    // selection around it holds titles.
    const auto clicked = resolveEditableTitleTarget(cell);
    if (!clicked)
        return {};
    if (selection && selection->contains(cell) && selection->cellCount() > 1) {
        TableTitleEditTargets out;
        // The end row and column belong to the range. Targets are gathered row by row, so they
        // come out in reading order.
        for (int r = selection->startRow; r <= selection->endRow; ++r)
            for (int c = selection->startColumn; c <= selection->endColumn; ++c)
                if (const auto target = resolveEditableTitleTarget(CellCoordinate(r, c)); target && !out.contains(*target))
                    out.append(*target);
        if (!out.isEmpty())
            return out;
    }
    return {*clicked};
}

std::optional<TitleMergeSelection> FormTableTitleTargets::titleMergeSelectionIfReady(
    CellCoordinate cell, const std::optional<CellRange> &selection) const
{
    if (_draft || !selection || !selection->contains(cell) || selection->cellCount() <= 1)
        return std::nullopt;
    TitleMergeSelection out{*selection, {}};
    for (int r = selection->startRow; r <= selection->endRow; ++r)
        for (int c = selection->startColumn; c <= selection->endColumn; ++c) {
            const auto target = resolveEditableTitleTarget(CellCoordinate(r, c));
            // One cell without a stored title rejects the whole selection, whereas
            // titleTargetsForSelectionContaining just skips such a cell.
            if (!target)
                return std::nullopt;
            if (!out.targets.contains(*target))
                out.targets.append(*target);
        }
    if (out.targets.size() <= 1)
        return std::nullopt;
    return out;
}

TitleEditCellAction FormTableTitleTargets::editCellAction(CellCoordinate cell, bool supervisor,
                                                          bool controlsHighlightMode) const
{
    using Kind = TitleEditCellAction::Kind;
    const int a = cell.row + 1;
    const int b = cell.column + 1;
    const bool data = isDataPosition(a, b);
    if (!_draft) {
        // This comes before the supervisor test, so in highlight mode a user who is no supervisor
        // can still open the controls of a data cell.
        if (controlsHighlightMode && data)
            return {Kind::openCellControls, {}, 0, 0, 0};
        if (!supervisor || data)
            return {};
        return {Kind::editTitle, {a, b}, 0, 0, 0};
    }
    if (cell.row < 0 || cell.column < 0 || cell.row >= _draft->rows.size() || cell.column >= _draft->columns.size())
        return {};
    const TitleDraftAxisSlot &row = _draft->rows[cell.row];
    const TitleDraftAxisSlot &column = _draft->columns[cell.column];
    using Slot = TitleDraftAxisSlot::Kind;
    // Deleted slots are ruled out before inserted ones, so the crossing of a deleted row and an
    // inserted column gives no action.
    if (row.kind == Slot::deleted || column.kind == Slot::deleted)
        return {};
    // The side title of an inserted row has no stored cell, so the action names the operation, the
    // row's place within it and the title column. With 2 fixed columns, grid column 1 gives
    // titleIndex 2.
    if (row.kind == Slot::inserted && b <= _layout.fixedColumns && a > _layout.fixedRows)
        return supervisor ? TitleEditCellAction{Kind::draftSideTitle, {}, row.position, row.operationIndex, b}
                          : TitleEditCellAction{};
    if (column.kind == Slot::inserted && a <= _layout.fixedRows && b > _layout.fixedColumns)
        return supervisor ? TitleEditCellAction{Kind::draftTopTitle, {}, column.position, column.operationIndex, a}
                          : TitleEditCellAction{};
    // Inserted slots that get this far lie outside the two title strips above, such as a data cell
    // of an inserted row. The highlight mode plays no part while a draft is shown.
    if (row.kind == Slot::inserted || column.kind == Slot::inserted || data || !supervisor)
        return {};
    return {Kind::editTitle, {row.baseIndex, column.baseIndex}, 0, 0, 0};
}

QString FormTableTitleTargets::horizontalCodeFromStored(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("C") || c == QLatin1String("R"))
        return c;
    return QStringLiteral("L");
}

QString FormTableTitleTargets::verticalCodeFromStored(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    // "J" needs a test of its own here because the fallback is "T"; in horizontalCodeFromStored
    // the fallback "L" already covers it.
    if (c == QLatin1String("J"))
        return QStringLiteral("C");
    if (c == QLatin1String("C") || c == QLatin1String("B"))
        return c;
    return QStringLiteral("T");
}

TableTitleStyle FormTableTitleTargets::mergedTitleStyle(const TableTitleEditTarget &target) const
{
    // The text is read at the anchor the layout gives for the target, while style and alignment
    // are asked for with the target's own indices.
    const auto [anchorRow, anchorCol] = _layout.titleAnchorIndices(target.rowIndex, target.colIndex);
    const FormTableTitleCellStyle style = _layout.titleStyleFor(target.rowIndex, target.colIndex);
    TableTitleStyle out;
    out.text = _layout.storedTitleText(anchorRow, anchorCol);
    out.alignHorizontal = horizontalCodeFromStored(_layout.titleHorizontalAlignCode(target.rowIndex, target.colIndex));
    out.alignVertical = verticalCodeFromStored(_layout.titleVerticalAlignCode(target.rowIndex, target.colIndex));
    out.fontName = style.fontName;
    out.fontSize = style.fontSize;
    out.fontBold = style.fontBold;
    out.fontItalic = style.fontItalic;
    out.orientation = style.orientation;
    // An indent of 12 becomes 9 and one of -1 becomes 0.
    out.indent = std::clamp(style.indent, 0, 9);
    return out;
}
