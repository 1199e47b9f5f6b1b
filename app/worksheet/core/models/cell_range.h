/*
 * Describes a rectangle of grid cells by inclusive bounds, tests it against cells and other
 * ranges, and walks it cell by cell. cells() returns a view that holds a copy of the range, and
 * the iterators point to that copy, so the view must outlive them. A range with an end before its
 * start counts as empty when walked.
 */
#pragma once

#include "worksheet/core/models/cell_coordinate.h"

#include <optional>

namespace worksheet {

// An inclusive rectangle of cells. The plain constructor and copyWith keep
// what they are given; single, fromCoordinates, expand and united normalise.
struct CellRange {
    int startRow = 0;
    int startColumn = 0;
    int endRow = 0;
    int endColumn = 0;

    constexpr CellRange() = default;
    constexpr CellRange(int startRow_, int startColumn_, int endRow_, int endColumn_)
        : startRow(startRow_), startColumn(startColumn_), endRow(endRow_), endColumn(endColumn_)
    {
    }

    static constexpr CellRange single(CellCoordinate cell) { return CellRange(cell.row, cell.column, cell.row, cell.column); }
    static CellRange fromCoordinates(CellCoordinate a, CellCoordinate b);

    constexpr CellCoordinate topLeft() const { return CellCoordinate(startRow, startColumn); }
    constexpr CellCoordinate bottomRight() const { return CellCoordinate(endRow, endColumn); }
    // Widened before the subtraction so that distant int bounds cannot overflow. Rows 2 to 4 give
    // 3, and an end one before the start gives 0.
    constexpr qint64 rowCount() const { return qint64(endRow) - startRow + 1; }
    constexpr qint64 columnCount() const { return qint64(endColumn) - startColumn + 1; }
    constexpr qint64 cellCount() const { return rowCount() * columnCount(); }

    constexpr bool contains(CellCoordinate cell) const
    {
        return cell.row >= startRow && cell.row <= endRow && cell.column >= startColumn && cell.column <= endColumn;
    }
    constexpr bool containsRange(const CellRange &other) const { return contains(other.topLeft()) && contains(other.bottomRight()) && contains(CellCoordinate(other.startRow, other.endColumn)) && contains(CellCoordinate(other.endRow, other.startColumn)); }
    constexpr bool intersects(const CellRange &other) const
    {
        // Two ranges are apart when one ends before the other starts, in rows or in columns. A
        // single shared cell is enough, so A1:B2 and B2:C3 intersect.
        return !(other.endRow < startRow || other.startRow > endRow || other.endColumn < startColumn || other.startColumn > endColumn);
    }
    CellRange expand(CellCoordinate cell) const;
    CellRange united(const CellRange &other) const;
    CellRange copyWith(std::optional<int> startRow_ = {}, std::optional<int> startColumn_ = {},
                       std::optional<int> endRow_ = {}, std::optional<int> endColumn_ = {}) const;

    // Every cell, row by row, produced on demand.
    class Cells;
    // Defined after the class, because Cells stores a CellRange by value and so needs the complete
    // type.
    Cells cells() const;

    QString toString() const;
    constexpr bool operator==(const CellRange &other) const = default;
};

class CellRangeIterator {
public:
    CellRangeIterator(const CellRange *range, CellCoordinate at) : _range(range), _at(at) {}
    CellCoordinate operator*() const { return _at; }
    CellRangeIterator &operator++()
    {
        // Moves right, then on to the first column of the next row. After the last cell this lands
        // at row endRow + 1, column startColumn, exactly the position end() returns.
        if (++_at.column > _range->endColumn) {
            _at.column = _range->startColumn;
            ++_at.row;
        }
        return *this;
    }
    // Compares positions alone, so the answer means something only for iterators of the same view.
    bool operator==(const CellRangeIterator &other) const { return _at == other._at; }
    bool operator!=(const CellRangeIterator &other) const { return !(_at == other._at); }

private:
    const CellRange *_range;
    CellCoordinate _at;
};
class CellRange::Cells {
public:
    explicit Cells(const CellRange &range) : _range(range) {}
    CellRangeIterator begin() const { return empty() ? end() : CellRangeIterator(&_range, _range.topLeft()); }
    // For an empty range begin() returns this same position, so a loop runs zero times.
    CellRangeIterator end() const { return CellRangeIterator(&_range, CellCoordinate(empty() ? _range.startRow : _range.endRow + 1, _range.startColumn)); }

private:
    bool empty() const { return _range.endRow < _range.startRow || _range.endColumn < _range.startColumn; }
    CellRange _range;
};

inline CellRange::Cells CellRange::cells() const { return Cells(*this); }

inline size_t qHash(const CellRange &range, size_t seed = 0) noexcept
{
    return qHashMulti(seed, range.startRow, range.startColumn, range.endRow, range.endColumn);
}

} // namespace worksheet
