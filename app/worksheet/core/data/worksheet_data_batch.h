#pragma once

#include "worksheet/core/models/cell.h"
#include "worksheet/core/models/cell_range.h"

#include <optional>

namespace worksheet {

// The writer handed to a batch update. It writes straight into the store;
// the store raises one range event over every cell the batch touched.
class WorksheetDataBatch {
public:
    virtual ~WorksheetDataBatch() = default;
    // None removes the value.
    virtual void setCell(CellCoordinate cell, const std::optional<CellValue> &value) = 0;
    virtual void setStyle(CellCoordinate cell, const CellStyle &style) = 0;
    // As setStyle on every cell of the range, without an entry per cell.
    virtual void fillStyle(const CellRange &range, const CellStyle &style) = 0;
    virtual void setFormat(CellCoordinate cell, const std::optional<CellFormat> &format) = 0;
    // As setCell and setFormat with both present, in one call: a grid built
    // at once writes thousands of such cells.
    virtual void setValueAndFormat(CellCoordinate cell, const CellValue &value, const CellFormat &format) = 0;
    virtual void setRichText(CellCoordinate cell, const std::optional<RichText> &runs) = 0;
    // Values, then rich text, of every cell in the range.
    virtual void clearValues(const CellRange &range) = 0;
    virtual void clearStyles(const CellRange &range) = 0;
    virtual void clearFormats(const CellRange &range) = 0;
};

} // namespace worksheet
