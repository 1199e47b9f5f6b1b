#pragma once

#include "shared/data/cell_value_map.h"
#include "features/table_structure/domain/axis_mutation_draft_preview.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/domain/formula_cell_table.h"
#include "worksheet/core/data/sparse_worksheet_data.h"
#include "worksheet/core/models/cell_range.h"
#include "worksheet/core/models/cell_style.h"
#include "worksheet/core/models/text_run.h"

#include <QSet>
#include <functional>
#include <memory>
#include <optional>

// Turns one table (its layout and stored values) into the grid's cell store:
// styled, merged rich-text titles in the header rows and side-title columns,
// number cells in the data area. It holds no state; the tint refreshes
// write one batch each, so a listener sees one change notice per call, and
// the selection refresh one batch per title band it touches.
class FormTableWorksheetDataBuilder {
public:
    // 0-based data row and column → background of that data cell.
    using TintFunction = std::function<std::optional<worksheet::Argb>(int dataRow, int dataColumn)>;

    static constexpr worksheet::Argb kTitleBackground = 0xFFE6E6E6;
    static constexpr worksheet::Argb kTitleBorder = 0xFFB0B0B0;
    static constexpr worksheet::Argb kSelectionHeaderTint = 0xFFD7FFFF;
    // Translucent, over data and title cells of a planned row or column.
    static constexpr worksheet::Argb kDraftInsertedTint = 0x664CAF50;
    static constexpr worksheet::Argb kDraftDeletedTint = 0x66E57373;

    // A structure draft laid over the stored table: its planned rows and
    // columns, and the header rows and side-title columns of the planned
    // grid (a draft may add some).
    struct DraftGrid {
        const AxisMutationDraftPreview &preview;
        int fixedRows = 0;
        int fixedColumns = 0;
    };
    // The stored figure at a stored column and row (0 when none).
    using StoredValueAt = std::function<double(qint64 column, qint64 row)>;

    static std::unique_ptr<worksheet::SparseWorksheetData> build(const CellValueMap &values, const TintFunction &tint,
                                                                 const FormTableLayoutForEntry &layout);
    // The same from the values by stored column and row, read in place.
    static std::unique_ptr<worksheet::SparseWorksheetData> build(const FormulaCellTable &values, const TintFunction &tint,
                                                                 const FormTableLayoutForEntry &layout);

    // The planned grid of a draft: every row and column slot in its place,
    // deleted ones with their values and titles under the red tint, new ones
    // green with their planned titles. Nothing is merged: a title block may
    // be cut by a planned line, so each title cell is shown on its own.
    static std::unique_ptr<worksheet::SparseWorksheetData> build(const StoredValueAt &stored, const TintFunction &tint,
                                                                 const DraftGrid &draft,
                                                                 const FormTableLayoutForEntry &layout);
    // The draft tint of a cell of the planned grid (store indices).
    static std::optional<worksheet::Argb> draftTint(const DraftGrid &draft, worksheet::CellCoordinate cell);

    // Store cells of the titles that frame the selection (anchors of merged
    // titles in place of their covered cells).
    static QSet<worksheet::CellCoordinate> selectionHeaderStyleTargets(const worksheet::SparseWorksheetData &data,
                                                                       const FormTableLayoutForEntry &layout,
                                                                       const std::optional<worksheet::CellRange> &selection);
    static void refreshSelectionHeaderTints(worksheet::SparseWorksheetData &data, const FormTableLayoutForEntry &layout,
                                            const QSet<worksheet::CellCoordinate> &fresh,
                                            const QSet<worksheet::CellCoordinate> &previous);
    // Restyles only the data cells whose tint or alignment differ.
    static void refreshControlHighlightTints(const TintFunction &tint, worksheet::SparseWorksheetData &data,
                                             const FormTableLayoutForEntry &layout);
    // The same over the named data cells only (0-based data row and column;
    // cells outside the data area are skipped), for a caller that knows
    // which cells' tint can have changed.
    static void refreshControlHighlightTints(const TintFunction &tint, worksheet::SparseWorksheetData &data,
                                             const FormTableLayoutForEntry &layout,
                                             const QList<worksheet::CellCoordinate> &dataCells);

    // gridRow, gridColumn 1-based.
    static worksheet::CellStyle headerCellStyle(const FormTableLayoutForEntry &layout, int gridRow, int gridColumn,
                                                const std::optional<FormTableTitleCellStyle> &titleStyle = std::nullopt);
    static worksheet::TextRunStyle headerTitleTextStyle(const FormTableTitleCellStyle &style);
    static worksheet::CellTextAlignment headerHorizontalAlignmentFromDb(const QString &code);
    static worksheet::CellVerticalAlignment headerVerticalAlignmentFromDb(const QString &code);
    // The number format of a data cell.
    static QString numberFormatCode(const FormTableLayoutForEntry &layout);
};
