/*
 * Moves coordinates about and writes them as A1 notation, turning zero-based indices into letters
 * and one-based row numbers.
 */
#include "worksheet/core/models/cell_coordinate.h"

#include <algorithm>

namespace worksheet {

// Stops at the first row and column: row 1, column 1 moved by -3 and 2 gives row 0, column 3.
CellCoordinate CellCoordinate::offset(int rowDelta, int columnDelta) const
{
    return CellCoordinate(std::max(0, row + rowDelta), std::max(0, column + columnDelta));
}

QString columnLetters(int column)
{
    QChar buffer[16];
    int count = 0;
    qint64 n = qint64(column) + 1;
    // Letters come out last first, with no zero digit, hence the n - 1. Column 27 starts as 28,
    // gives B, then A, and is reversed to AB.
    while (n >= 1) {
        buffer[count++] = QChar(u'A' + int((n - 1) % 26));
        n = (n - 1) / 26;
    }
    QString letters(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        letters[i] = buffer[count - 1 - i];
    return letters;
}

QString CellCoordinate::toNotation() const
{
    return columnLetters(column) + QString::number(qint64(row) + 1);
}

QString CellCoordinate::toString() const
{
    return QStringLiteral("CellCoordinate(") + toNotation() + u')';
}

} // namespace worksheet
