#pragma once

#include "features/form_data_entry/data/cell_value_map.h"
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

    static std::unique_ptr<worksheet::SparseWorksheetData> build(const CellValueMap &values, const TintFunction &tint,
                                                                 const FormTableLayoutForEntry &layout);
    // The same from the values by stored column and row, read in place.
    static std::unique_ptr<worksheet::SparseWorksheetData> build(const FormulaCellTable &values, const TintFunction &tint,
                                                                 const FormTableLayoutForEntry &layout);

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
