/*
 * Keeps cell contents in four separate maps beside a merge registry, and reports changes through a
 * stream. A direct write checks that the store is still open, changes the maps and then raises its
 * event. Bulk work runs through batchUpdate, whose batch writes to the same maps without events
 * and gathers a bounding box that becomes one range event. smartFill builds on this: it writes
 * generated cells in a batch and only then copies the merged regions. After dispose the maps are
 * empty, so reads find nothing, while writes throw.
 */
#include "worksheet/core/data/sparse_worksheet_data.h"

#include "core/utils/app_error.h"
#include "worksheet/core/data/fill_pattern_detector.h"

#include <algorithm>
#include <limits>

namespace worksheet {

// Writes straight to the store's maps rather than through the store's own setters, which would
// raise an event per call. It does not check for disposal itself; batchUpdate does that once
// before the batch exists.
class SparseWorksheetData::BatchImpl final : public WorksheetDataBatch {
public:
    explicit BatchImpl(SparseWorksheetData &store) : _store(store) {}

    std::optional<CellRange> touched() const
    {
        // The bounds start inverted (largest int above smallest int), so top stays greater than
        // bottom until the first touch. That is how an update that changed nothing yields no
        // range.
        if (_top > _bottom)
            return std::nullopt;
        return CellRange(_top, _left, _bottom, _right);
    }

    void setCell(CellCoordinate cell, const std::optional<CellValue> &value) override
    {
        if (value) {
            // A stored value counts as a change even when it equals the old one, whereas a removal
            // counts only if a value was there.
            _store._values.set(cell, *value);
            touch(cell);
        } else if (_store._values.remove(cell)) {
            touch(cell);
        }
    }
    void setStyle(CellCoordinate cell, const CellStyle &style) override
    {
        _store._styles.set(cell, style);
        touch(cell);
    }
    void fillStyle(const CellRange &range, const CellStyle &style) override
    {
        _store._styles.fill(range, style);
        // Two opposite corners are enough, because the touched area is kept as a bounding box.
        touch(range.topLeft());
        touch(range.bottomRight());
    }
    void setFormat(CellCoordinate cell, const std::optional<CellFormat> &format) override
    {
        if (format)
            _store._formats.set(cell, *format);
        else
            _store._formats.remove(cell);
        // Touched whether or not a format was present, so removing an absent format still widens
        // the reported range.
        touch(cell);
    }
    // Everything it calls is inlined: it runs once for every figure of a grid.
    [[gnu::flatten]] void setValueAndFormat(CellCoordinate cell, const CellValue &value, const CellFormat &format) override
    {
        _store._values.set(cell, value);
        _store._formats.set(cell, format);
        touch(cell);
    }
    void setRichText(CellCoordinate cell, const std::optional<RichText> &runs) override
    {
        if (runs)
            _store._richText.set(cell, *runs);
        else
            _store._richText.remove(cell);
        touch(cell);
    }
    void clearValues(const CellRange &range) override
    {
        // Goes through setCell so that removal and touch stay paired. Rich text needs its own pass
        // because a cell can hold runs without a value.
        for (CellCoordinate cell : _store._values.cellsIn(range))
            setCell(cell, std::nullopt);
        for (CellCoordinate cell : _store._richText.cellsIn(range)) {
            _store._richText.remove(cell);
            touch(cell);
        }
    }
    void clearStyles(const CellRange &range) override
    {
        // The box comes from what removeIn reports, not from the requested range, so clearing
        // where it reports nothing leaves the batch untouched.
        if (const std::optional<CellRange> cleared = _store._styles.removeIn(range)) {
            touch(cleared->topLeft());
            touch(cleared->bottomRight());
        }
    }
    void clearFormats(const CellRange &range) override
    {
        for (CellCoordinate cell : _store._formats.cellsIn(range)) {
            _store._formats.remove(cell);
            touch(cell);
        }
    }

    // Stores the present parts of a generated cell; the value through
    // setCell, so an absent value leaves the target's value as it is only
    // when the caller says so.
    void writeGenerated(CellCoordinate cell, const Cell &generated, bool valueAlways)
    {
        // With valueAlways set, an absent value reaches setCell as none and removes the target's
        // value; without it the old value stays.
        if (generated.value || valueAlways)
            setCell(cell, generated.value);
        if (generated.style)
            setStyle(cell, *generated.style);
        // setFormat and setRichText treat none as removal, so these checks are what keeps the
        // target's own style, format and runs when the generated cell lacks them.
        if (generated.format)
            setFormat(cell, generated.format);
        if (generated.richText)
            setRichText(cell, generated.richText);
    }

private:
    // Kept as four bounds: a batch that builds a whole grid touches every cell.
    void touch(CellCoordinate cell)
    {
        // Touching row 2, column 5 and then row 7, column 1 gives rows 2 to 7 and columns 1 to 5,
        // which also covers cells that were not written.
        _top = std::min(_top, cell.row);
        _bottom = std::max(_bottom, cell.row);
        _left = std::min(_left, cell.column);
        _right = std::max(_right, cell.column);
    }

    SparseWorksheetData &_store;
    int _top = std::numeric_limits<int>::max();
    int _left = std::numeric_limits<int>::max();
    int _bottom = std::numeric_limits<int>::min();
    int _right = std::numeric_limits<int>::min();
};

SparseWorksheetData::SparseWorksheetData(int rowCount, int columnCount)
    : _rowCount(rowCount), _columnCount(columnCount), _changes(std::make_unique<DataChangeStream>())
{
    _values.useDenseIndex(rowCount, columnCount);
    _styles.useDenseIndex(rowCount, columnCount);
    _formats.useDenseIndex(rowCount, columnCount);
    _richText.useDenseIndex(rowCount, columnCount);
}

SparseWorksheetData::~SparseWorksheetData() = default;

// Called first in the write methods, so that a refused write throws before any map has changed.
void SparseWorksheetData::checkNotDisposed() const
{
    if (_disposed)
        throw AppError::state(QStringLiteral("SparseWorksheetData has been disposed"));
}

void SparseWorksheetData::raise(const DataChangeEvent &event) { _changes->add(event); }

void SparseWorksheetData::dispose()
{
    // A second call returns here, so the stream is closed only once.
    if (_disposed)
        return;
    _disposed = true;
    _changes->close();
    _values.clear();
    _styles.clear();
    _formats.clear();
    _richText.clear();
    _merged.clear();
}

// Hands back a copy, so later writes to the store do not alter what the caller holds.
std::optional<CellValue> SparseWorksheetData::getCell(CellCoordinate cell) const
{
    const CellValue *value = _values.find(cell);
    return value ? std::optional<CellValue>(*value) : std::nullopt;
}

std::optional<CellStyle> SparseWorksheetData::getStyle(CellCoordinate cell) const
{
    const CellStyle *style = _styles.find(cell);
    return style ? std::optional<CellStyle>(*style) : std::nullopt;
}

std::optional<CellFormat> SparseWorksheetData::getFormat(CellCoordinate cell) const
{
    const CellFormat *format = _formats.find(cell);
    return format ? std::optional<CellFormat>(*format) : std::nullopt;
}

std::optional<RichText> SparseWorksheetData::getRichText(CellCoordinate cell) const
{
    const RichText *runs = _richText.find(cell);
    return runs ? std::optional<RichText>(*runs) : std::nullopt;
}

std::optional<Cell> SparseWorksheetData::cellAt(CellCoordinate coordinate) const
{
    Cell cell;
    if (const CellValue *value = _values.find(coordinate))
        cell.value = *value;
    if (const CellStyle *style = _styles.find(coordinate))
        cell.style = *style;
    if (const CellFormat *format = _formats.find(coordinate))
        cell.format = *format;
    if (const RichText *runs = _richText.find(coordinate))
        cell.richText = *runs;
    // Tells a cell with no parts from one that has, say, only a style; the latter is returned with
    // its value absent.
    if (cell.isEmpty())
        return std::nullopt;
    return cell;
}

std::vector<std::pair<CellCoordinate, CellValue>> SparseWorksheetData::getCellsInRange(const CellRange &range) const
{
    return _values.entriesIn(range);
}

std::vector<std::pair<CellCoordinate, CellStyle>> SparseWorksheetData::getStylesInRange(const CellRange &range) const
{
    return _styles.entriesIn(range);
}

std::vector<std::pair<CellCoordinate, CellFormat>> SparseWorksheetData::getFormatsInRange(const CellRange &range) const
{
    return _formats.entriesIn(range);
}

std::vector<std::pair<CellCoordinate, RichText>> SparseWorksheetData::getRichTextInRange(const CellRange &range) const
{
    return _richText.entriesIn(range);
}

// Visits every stored value of the grid, not just those of the row, and keeps the smallest
// matching column, so it does not depend on the order of the map. The start column itself counts:
// with values in columns 2, 5 and 9, a start of 3 or 5 answers 5, and a start of 10 answers none.
// Cells that hold only a style, format or rich text are passed over.
std::optional<int> SparseWorksheetData::findNextPopulatedColumn(int row, int startColumn) const
{
    std::optional<int> best;
    _values.forEach([&](CellCoordinate cell, const CellValue &) {
        if (cell.row == row && cell.column >= startColumn && (!best || cell.column < *best))
            best = cell.column;
    });
    return best;
}

// The mirror of findNextPopulatedColumn, keeping the largest column at or before the start: with
// values in columns 2, 5 and 9, a start of 8 answers 5.
std::optional<int> SparseWorksheetData::findPrevPopulatedColumn(int row, int startColumn) const
{
    std::optional<int> best;
    _values.forEach([&](CellCoordinate cell, const CellValue &) {
        if (cell.row == row && cell.column <= startColumn && (!best || cell.column > *best))
            best = cell.column;
    });
    return best;
}

// The same full walk along a column: the nearest row at or below the start that holds a value.
std::optional<int> SparseWorksheetData::findNextPopulatedRow(int column, int startRow) const
{
    std::optional<int> best;
    _values.forEach([&](CellCoordinate cell, const CellValue &) {
        if (cell.column == column && cell.row >= startRow && (!best || cell.row < *best))
            best = cell.row;
    });
    return best;
}

std::optional<int> SparseWorksheetData::findPrevPopulatedRow(int column, int startRow) const
{
    std::optional<int> best;
    _values.forEach([&](CellCoordinate cell, const CellValue &) {
        if (cell.column == column && cell.row <= startRow && (!best || cell.row > *best))
            best = cell.row;
    });
    return best;
}

// Makes the cell equal to content: a part missing there is removed here, unlike in writeGenerated,
// where a missing part can leave the old one.
void SparseWorksheetData::setCellAt(CellCoordinate cell, const Cell &content)
{
    checkNotDisposed();
    if (content.value)
        _values.set(cell, *content.value);
    else
        _values.remove(cell);
    if (content.style)
        _styles.set(cell, *content.style);
    else
        _styles.remove(cell);
    if (content.format)
        _formats.set(cell, *content.format);
    else
        _formats.remove(cell);
    if (content.richText)
        _richText.set(cell, *content.richText);
    else
        _richText.remove(cell);
    // One value event stands for all four parts, even when only the style or format differs.
    raise(DataChangeEvent::cellValue(cell));
}

void SparseWorksheetData::setStyle(CellCoordinate cell, const CellStyle &style)
{
    checkNotDisposed();
    _styles.set(cell, style);
    raise(DataChangeEvent::cellStyle(cell));
}

void SparseWorksheetData::setRichText(CellCoordinate cell, const RichText &runs)
{
    checkNotDisposed();
    _richText.set(cell, runs);
    raise(DataChangeEvent::cellValue(cell));
}

// Empties all four maps within the range but leaves merged regions in place. The event is raised
// even if the range was already empty.
void SparseWorksheetData::clearRange(const CellRange &range)
{
    checkNotDisposed();
    for (CellCoordinate cell : _values.cellsIn(range))
        _values.remove(cell);
    _styles.removeIn(range);
    for (CellCoordinate cell : _formats.cellsIn(range))
        _formats.remove(cell);
    for (CellCoordinate cell : _richText.cellsIn(range))
        _richText.remove(cell);
    raise(DataChangeEvent::rangeChanged(range));
}

void SparseWorksheetData::clearRichTextInRange(const CellRange &range)
{
    checkNotDisposed();
    // The list is kept in a variable because it is needed again after the removal, to decide
    // whether an event is due.
    const auto cells = _richText.cellsIn(range);
    for (CellCoordinate cell : cells)
        _richText.remove(cell);
    if (!cells.empty())
        raise(DataChangeEvent::rangeChanged(range));
}

void SparseWorksheetData::batchUpdate(const BatchFunction &update)
{
    checkNotDisposed();
    // The batch lives only for this call, so the update function must not keep a reference to it.
    BatchImpl batch(*this);
    update(batch);
    // Raised after the function has returned, when the bounds are final. If the function throws,
    // no event is raised and the writes already made stay.
    if (const std::optional<CellRange> touched = batch.touched())
        raise(DataChangeEvent::rangeChanged(*touched));
}

void SparseWorksheetData::fillRange(const CellRange &target, CellCoordinate source, const CellGenerator &generator)
{
    checkNotDisposed();
    // Copied before the first write: when the target includes the source cell, the generator still
    // gets the original content for the cells that follow.
    const std::optional<Cell> sourceCell = cellAt(source);
    batchUpdate([&](WorksheetDataBatch &writer) {
        auto &batch = static_cast<BatchImpl &>(writer);
        for (CellCoordinate cell : target.cells()) {
            const std::optional<Cell> generated = generator(cell, sourceCell);
            // No generated cell leaves the target as it is; a generated cell without a value also
            // keeps the target's value, because valueAlways is false.
            if (generated)
                batch.writeGenerated(cell, *generated, false);
        }
    });
}

// Extends the source along one axis towards the target. Each line across that axis is read as a
// series and continued, then merged blocks of the source are repeated over the fill. The result is
// the source joined with the cells really filled, which can reach past the target when the fill
// was lengthened.
std::optional<CellRange> SparseWorksheetData::smartFill(const CellRange &source, CellCoordinate target)
{
    checkNotDisposed();
    const bool down = target.row > source.endRow;
    const bool up = target.row < source.startRow;
    const bool right = target.column > source.endColumn;
    const bool left = target.column < source.startColumn;
    // Vertical wins when the target is off both axes: for a source in rows 0 to 1 and columns 0 to
    // 1, a target at row 4, column 3 fills rows 2 to 4 of columns 0 to 1 only.
    const bool vertical = down || up;
    if (!vertical && !right && !left)
        return std::nullopt;

    CellRange fill = vertical ? (down ? CellRange(source.endRow + 1, source.startColumn, target.row, source.endColumn)
                                      : CellRange(target.row, source.startColumn, source.startRow - 1, source.endColumn))
                              : (right ? CellRange(source.startRow, source.endColumn + 1, source.endRow, target.column)
                                       : CellRange(source.startRow, target.column, source.endRow, source.startColumn - 1));

    bool sourceHasMerge = false;
    for (const MergeRegion &region : _merged.regions())
        sourceHasMerge = sourceHasMerge || source.containsRange(region.range);
    // For a source of rows 0 to 2 and a target in row 6, the fill is rows 3 to 6: length 4,
    // remainder 1, so it grows by 2 and ends at row 8. If the grid has only 8 rows the fill keeps
    // its length, and replicateMerges drops the block copies that do not fit.
    if (sourceHasMerge) {
        // Lengthen the fill to whole copies of the source so that merged
        // blocks repeat completely, when the grid has room for it.
        const qint64 sourceLength = vertical ? source.rowCount() : source.columnCount();
        const qint64 fillLength = vertical ? fill.rowCount() : fill.columnCount();
        const qint64 remainder = fillLength % sourceLength;
        if (remainder > 0) {
            const int grow = int(sourceLength - remainder);
            if (down && fill.endRow + grow < _rowCount)
                fill.endRow += grow;
            else if (up && fill.startRow - grow >= 0)
                fill.startRow -= grow;
            else if (!vertical && right && fill.endColumn + grow < _columnCount)
                fill.endColumn += grow;
            else if (!vertical && left && fill.startColumn - grow >= 0)
                fill.startColumn -= grow;
        }
    }

    batchUpdate([&](WorksheetDataBatch &writer) {
        auto &batch = static_cast<BatchImpl &>(writer);
        const int lines = int(vertical ? source.columnCount() : source.rowCount());
        // Every column (or row, when filling sideways) gets its own pattern, so neighbouring lines
        // can continue different series.
        for (int line = 0; line < lines; ++line) {
            std::vector<std::optional<Cell>> sources;
            std::vector<CellCoordinate> targets;
            if (vertical) {
                const int column = source.startColumn + line;
                // Sources and targets are both listed in the direction of the fill. Going up from
                // source rows 5 to 6 to row 3, the sources are rows 6, 5 and the targets rows 4,
                // 3. The fill never overlaps the source, so writes for one line do not disturb the
                // reads of the next.
                for (qint64 i = 0; i < source.rowCount(); ++i)
                    sources.push_back(cellAt(CellCoordinate(down ? source.startRow + int(i) : source.endRow - int(i), column)));
                for (qint64 i = 0; i < fill.rowCount(); ++i)
                    targets.emplace_back(down ? fill.startRow + int(i) : fill.endRow - int(i), column);
            } else {
                const int row = source.startRow + line;
                for (qint64 i = 0; i < source.columnCount(); ++i)
                    sources.push_back(cellAt(CellCoordinate(row, right ? source.startColumn + int(i) : source.endColumn - int(i))));
                for (qint64 i = 0; i < fill.columnCount(); ++i)
                    targets.emplace_back(row, right ? fill.startColumn + int(i) : fill.endColumn - int(i));
            }
            const FillPattern pattern = FillPatternDetector::detect(sources);
            const int n = int(sources.size());
            for (size_t i = 0; i < targets.size(); ++i) {
                // The sources hold positions 0 to n - 1 of the series, so the first target asks
                // for position n: with two sources, three targets ask for 2, 3 and 4.
                const std::optional<Cell> generated = pattern.generate(n + int(i));
                // Passing true means a generated cell without a value clears the target's old
                // value.
                if (generated)
                    batch.writeGenerated(targets[i], *generated, true);
            }
        }
    });
    // Must follow the batch: copying a merge removes the values under it, and a later batch would
    // write them back.
    replicateMerges(source, fill, vertical);
    return source.united(fill);
}

// Only the top-left cell keeps its value. Styles, formats and rich text of the covered cells are
// not touched here.
void SparseWorksheetData::mergeCells(const CellRange &range)
{
    checkNotDisposed();
    _merged.merge(range);
    const CellCoordinate anchor = range.topLeft();
    for (CellCoordinate cell : range.cells())
        if (!(cell == anchor))
            _values.remove(cell);
    raise(DataChangeEvent::merged(range));
}

void SparseWorksheetData::unmergeCellsInRange(const CellRange &range)
{
    checkNotDisposed();
    // The regions are collected first, so the loop does not walk the registry while unmerging
    // changes it.
    const QList<MergeRegion> regions = _merged.regionsInRange(range);
    for (const MergeRegion &region : regions)
        _merged.unmerge(region.anchor());
    if (!regions.isEmpty())
        raise(DataChangeEvent::rangeChanged(range));
}

// Repeats the merged blocks lying wholly inside the source along the target, one source length at
// a time. The other axis keeps the block's own position.
void SparseWorksheetData::replicateMerges(const CellRange &source, const CellRange &target, bool vertical)
{
    checkNotDisposed();
    // Block ranges are copied out because the unmerging and merging below alter the registry.
    // Without blocks the method ends early and merges already in the target survive.
    std::vector<CellRange> blocks;
    for (const MergeRegion &region : _merged.regions())
        if (source.containsRange(region.range))
            blocks.push_back(region.range);
    if (blocks.empty())
        return;
    // Old regions in the target go first, to make room for the copies.
    for (const MergeRegion &region : _merged.regionsInRange(target))
        _merged.unmerge(region.anchor());

    const qint64 step = vertical ? source.rowCount() : source.columnCount();
    const qint64 length = vertical ? target.rowCount() : target.columnCount();
    // With a source of rows 0 to 2, a block on rows 0 to 1 and a target of rows 3 to 8, the step
    // is 3 and the copies land on rows 3 to 4 and 6 to 7.
    for (qint64 k = 0; k < length; k += step) {
        for (const CellRange &block : blocks) {
            CellRange copy = block;
            if (vertical) {
                copy.startRow = int(block.startRow - source.startRow + target.startRow + k);
                copy.endRow = int(block.endRow - source.startRow + target.startRow + k);
                // A copy that would stick out of the target is skipped, not shortened: with a
                // target ending at row 6, the copy on rows 6 to 7 is left out.
                if (copy.endRow > target.endRow)
                    continue;
            } else {
                copy.startColumn = int(block.startColumn - source.startColumn + target.startColumn + k);
                copy.endColumn = int(block.endColumn - source.startColumn + target.startColumn + k);
                if (copy.endColumn > target.endColumn)
                    continue;
            }
            _merged.merge(copy);
            const CellCoordinate anchor = copy.topLeft();
            // The same rule as in mergeCells: below a merge only the anchor keeps a value.
            for (CellCoordinate cell : copy.cells())
                if (!(cell == anchor))
                    _values.remove(cell);
        }
    }
    raise(DataChangeEvent::rangeChanged(target));
}

} // namespace worksheet
