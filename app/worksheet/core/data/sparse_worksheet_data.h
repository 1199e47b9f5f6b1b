#pragma once

#include "worksheet/core/data/cell_map.h"
#include "worksheet/core/data/cell_style_map.h"
#include "worksheet/core/data/interned_cell_map.h"
#include "worksheet/core/data/worksheet_data.h"

#include <memory>

namespace worksheet {

// The cell store of one grid: only cells that have something are kept, in
// four independent maps (value, style, format, rich text), with the merged
// regions and a change stream. Used on the event loop's thread only; change
// notices reach listeners after the raising operation has returned.
class SparseWorksheetData final : public WorksheetData {
public:
    SparseWorksheetData(int rowCount, int columnCount);
    ~SparseWorksheetData() override;
    SparseWorksheetData(const SparseWorksheetData &) = delete;
    SparseWorksheetData &operator=(const SparseWorksheetData &) = delete;

    int rowCount() const override { return _rowCount; }
    int columnCount() const override { return _columnCount; }
    DataChangeStream &changes() override { return *_changes; }
    MergedCellRegistry &mergedCells() override { return _merged; }
    const MergedCellRegistry &mergedCells() const override { return _merged; }
    bool isDisposed() const { return _disposed; }
    // Closes the stream and empties the store; later calls do nothing.
    void dispose();

    // Reads answer as an empty store after dispose.
    std::optional<CellValue> getCell(CellCoordinate cell) const override;
    const CellValue *valueAt(CellCoordinate cell) const { return _values.find(cell); }
    const CellStyle *styleAt(CellCoordinate cell) const { return _styles.find(cell); }
    const CellFormat *formatAt(CellCoordinate cell) const { return _formats.find(cell); }
    const RichText *richTextAt(CellCoordinate cell) const { return _richText.find(cell); }
    // The styles with their numbers, which are kept until dispose.
    const CellStyleMap &styles() const { return _styles; }
    qsizetype formatCount() const { return _formats.size(); }
    qsizetype richTextCount() const { return _richText.size(); }
    std::optional<CellStyle> getStyle(CellCoordinate cell) const override;
    std::optional<CellFormat> getFormat(CellCoordinate cell) const override;
    std::optional<RichText> getRichText(CellCoordinate cell) const override;
    bool hasValue(CellCoordinate cell) const override { return _values.contains(cell); }
    // The four parts together, or none when the cell has none of them.
    std::optional<Cell> cellAt(CellCoordinate cell) const;
    std::vector<std::pair<CellCoordinate, CellValue>> getCellsInRange(const CellRange &range) const override;
    std::vector<std::pair<CellCoordinate, CellStyle>> getStylesInRange(const CellRange &range) const;
    std::vector<std::pair<CellCoordinate, CellFormat>> getFormatsInRange(const CellRange &range) const;
    std::vector<std::pair<CellCoordinate, RichText>> getRichTextInRange(const CellRange &range) const;
    qsizetype valueCount() const { return _values.size(); }

    std::optional<int> findNextPopulatedColumn(int row, int startColumn) const;
    std::optional<int> findPrevPopulatedColumn(int row, int startColumn) const;
    std::optional<int> findNextPopulatedRow(int column, int startRow) const;
    std::optional<int> findPrevPopulatedRow(int column, int startRow) const;

    // Writes; each throws AppError (state) once the store is disposed.
    void setCellAt(CellCoordinate cell, const Cell &content) override;
    void setStyle(CellCoordinate cell, const CellStyle &style) override;
    void setRichText(CellCoordinate cell, const RichText &runs) override;
    void clearRange(const CellRange &range) override;
    void clearRichTextInRange(const CellRange &range);
    void batchUpdate(const BatchFunction &update) override;
    // Room for that many more values and formats (a grid built at once).
    void reserve(qsizetype values, qsizetype formats)
    {
        _values.reserve(values);
        _formats.reserve(formats);
    }
    void fillRange(const CellRange &target, CellCoordinate source, const CellGenerator &generator);
    // The series fill of the fill handle: answers the source and the filled
    // cells, or none when the target lies inside the source.
    std::optional<CellRange> smartFill(const CellRange &source, CellCoordinate target);
    void mergeCells(const CellRange &range) override;
    void unmergeCellsInRange(const CellRange &range) override;
    void replicateMerges(const CellRange &source, const CellRange &target, bool vertical);

private:
    class BatchImpl;
    friend class BatchImpl;

    void checkNotDisposed() const;
    void raise(const DataChangeEvent &event);

    int _rowCount;
    int _columnCount;
    CellMap<CellValue> _values;
    CellStyleMap _styles;
    InternedCellMap<CellFormat> _formats;
    CellMap<RichText> _richText;
    MergedCellRegistry _merged;
    std::unique_ptr<DataChangeStream> _changes;
    bool _disposed = false;
};

} // namespace worksheet
