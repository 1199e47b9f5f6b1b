/*
 * Sets the contract through which callers read, write and merge cells without knowing how they are
 * stored. Reads return copies, with none for an absent part. Writers that change many cells pass a
 * function to batchUpdate, which hands it a WorksheetDataBatch.
 */
#pragma once

#include "worksheet/core/data/data_change_stream.h"
#include "worksheet/core/data/merged_cell_registry.h"
#include "worksheet/core/data/worksheet_data_batch.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace worksheet {

// The grid's cell store as the view and the table fill screen see it.
class WorksheetData {
public:
    using BatchFunction = std::function<void(WorksheetDataBatch &)>;
    using CellGenerator = std::function<std::optional<Cell>(CellCoordinate target, const std::optional<Cell> &source)>;

    // Virtual so that a store can be deleted through this interface.
    virtual ~WorksheetData() = default;

    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual DataChangeStream &changes() = 0;
    virtual MergedCellRegistry &mergedCells() = 0;
    virtual const MergedCellRegistry &mergedCells() const = 0;

    virtual std::optional<CellValue> getCell(CellCoordinate cell) const = 0;
    virtual std::optional<CellStyle> getStyle(CellCoordinate cell) const = 0;
    virtual std::optional<CellFormat> getFormat(CellCoordinate cell) const = 0;
    virtual std::optional<RichText> getRichText(CellCoordinate cell) const = 0;
    virtual bool hasValue(CellCoordinate cell) const = 0;
    virtual std::vector<std::pair<CellCoordinate, CellValue>> getCellsInRange(const CellRange &range) const = 0;

    // Replaces all four parts of the cell (absent parts are removed).
    virtual void setCellAt(CellCoordinate cell, const Cell &content) = 0;
    // Concerns one part only; SparseWorksheetData leaves the cell's value, format and rich text
    // alone.
    virtual void setStyle(CellCoordinate cell, const CellStyle &style) = 0;
    virtual void setRichText(CellCoordinate cell, const RichText &runs) = 0;
    virtual void clearRange(const CellRange &range) = 0;
    // The batch is lent for the duration of the call. SparseWorksheetData raises at most one event
    // for it, after the function returns.
    virtual void batchUpdate(const BatchFunction &update) = 0;
    virtual void mergeCells(const CellRange &range) = 0;
    virtual void unmergeCellsInRange(const CellRange &range) = 0;
};

} // namespace worksheet
