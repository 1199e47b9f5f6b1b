#pragma once

#include <QHashFunctions>
#include <QString>

namespace worksheet {

// One cell of the grid, 0-based.
struct CellCoordinate {
    int row = 0;
    int column = 0;

    constexpr CellCoordinate() = default;
    constexpr CellCoordinate(int row_, int column_) : row(row_), column(column_) {}

    // Each index is clamped below at 0; nothing clamps above.
    CellCoordinate offset(int rowDelta, int columnDelta) const;
    // A1 text without "$" marks: row 2, column 1 -> "B3".
    QString toNotation() const;
    QString toString() const;

    constexpr bool operator==(const CellCoordinate &other) const = default;
    // Key of the store's maps: row and column packed into one integer.
    constexpr quint64 key() const { return (quint64(quint32(row)) << 32) | quint32(column); }
};

// Column letters by the bijective base-26 rule (0 -> A, 26 -> AA); a negative
// column gives no letters.
QString columnLetters(int column);

inline size_t qHash(const CellCoordinate &cell, size_t seed = 0) noexcept
{
    return qHashMulti(seed, cell.row, cell.column);
}

} // namespace worksheet
