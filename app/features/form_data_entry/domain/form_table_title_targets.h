#pragma once

#include "shared/domain/table_title_cell.h"
#include "features/form_data_entry/domain/table_title_edit_target.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "worksheet/core/models/cell_range.h"

#include <QList>
#include <optional>

// One row or column of the planned grid while a structure draft is shown:
// kept or deleted rows carry their 1-based index in the stored table,
// inserted ones the index of their operation in the draft and their 0-based
// position among the rows or columns that operation inserts.
struct TitleDraftAxisSlot {
    enum class Kind { kept, deleted, inserted };
    Kind kind = Kind::kept;
    int baseIndex = 0;
    int operationIndex = 0;
    int position = 0;
};

// The planned grid's slots, grid row r being rows[r] and grid column c
// columns[c].
struct TitleDraftSlots {
    QList<TitleDraftAxisSlot> rows;
    QList<TitleDraftAxisSlot> columns;
};

// What a double tap or F2 on a grid cell asks of the title editing.
struct TitleEditCellAction {
    enum class Kind { none, openCellControls, editTitle, draftSideTitle, draftTopTitle };
    Kind kind = Kind::none;
    // editTitle: the one cell to edit.
    TableTitleEditTarget target;
    // draftSideTitle, draftTopTitle: the slot's position, its operation and
    // the 1-based side-title column or header row.
    int slotPosition = 0;
    int operationIndex = 0;
    int titleIndex = 0;
};

// A selection that can be merged into one title, with the distinct title
// cells it covers.
struct TitleMergeSelection {
    worksheet::CellRange range;
    TableTitleEditTargets targets;
};

// Which stored title cells a grid cell or a selection of the table fill
// screen stands for. Grid cells are 0-based; targets 1-based. With a
// structure draft shown, only kept rows and columns have stored titles.
class FormTableTitleTargets {
public:
    FormTableTitleTargets(const FormTableLayoutForEntry &layout, std::optional<TitleDraftSlots> draft = std::nullopt);

    std::optional<TableTitleEditTarget> resolveEditableTitleTarget(worksheet::CellCoordinate cell) const;
    // The distinct title cells of the selection when it holds the cell and
    // covers more than one cell (data cells skipped), else the cell alone;
    // empty when the cell itself is no stored title cell.
    TableTitleEditTargets titleTargetsForSelectionContaining(worksheet::CellCoordinate cell,
                                                             const std::optional<worksheet::CellRange> &selection) const;
    // Only without a draft, and only when every cell of the selection is a
    // title cell and it covers more than one of them.
    std::optional<TitleMergeSelection> titleMergeSelectionIfReady(
        worksheet::CellCoordinate cell, const std::optional<worksheet::CellRange> &selection) const;
    TitleEditCellAction editCellAction(worksheet::CellCoordinate cell, bool supervisor,
                                       bool controlsHighlightMode) const;

    // The merged title keeps the text, style and alignment of the title that
    // covers the clicked cell, alignment codes limited to L/C/R and T/C/B and
    // the indent to 0..9.
    TableTitleStyle mergedTitleStyle(const TableTitleEditTarget &target) const;

    // Stored codes read as the editors show them: "J" becomes "L" across and
    // "C" down; any other unknown code the first of its list.
    static QString horizontalCodeFromStored(const QString &code);
    static QString verticalCodeFromStored(const QString &code);

private:
    bool isDataPosition(int row1, int column1) const;

    FormTableLayoutForEntry _layout;
    std::optional<TitleDraftSlots> _draft;
};
