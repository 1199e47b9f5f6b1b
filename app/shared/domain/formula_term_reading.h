#pragma once

#include <QString>
#include <QVarLengthArray>
#include <QStringView>

#include <optional>
#include <vector>

// How the evaluators read one piece of a side (the text between two
// arithmetic characters) once the cycle item is glued onto it: the marker
// boundaries, the lists behind the markers and the comma chunks of a list.
namespace formula_term {

// The piece with the cycle item appended, «Т(…)» written «Т[…]» and upper
// case, with a boundary "!" put before the first "Ф" and "Т[" (when
// withFormAndTable is set), then before the first "СТР" and "ГР", and at
// the end.
QString markBoundaries(const QString &piece, const QString &cycleItem, bool withFormAndTable);

// The text behind the first marker up to the next boundary; none when the
// marked text does not hold the marker.
std::optional<QString> segmentAfter(const QString &marked, QStringView marker);

// The list of a row or column marker: the segment with one pair of square
// brackets removed, expanded (empty when absent or too long).
QString markerList(const QString &marked, QStringView marker);

// The form token: from the first "Ф" up to the next boundary; empty without "Ф".
QString formToken(const QString &marked);

// The table text: from after the first "Т[" up to the next "]", trimmed;
// none without "Т[".
std::optional<QString> tableText(const QString &marked);

// An optional sign and decimal digits, after trimming; none otherwise.
std::optional<qint64> readInteger(QStringView text);

// Walks a list by its comma chunks (first item trimmed, the rest trimmed),
// calling visit(item) until it returns false or the list is used up.
template <typename Visit>
bool forEachChunk(QStringView list, Visit &&visit)
{
    QStringView rest = list.trimmed();
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        const QStringView item = (comma < 0 ? rest : rest.left(comma)).trimmed();
        rest = comma < 0 ? QStringView() : rest.mid(comma + 1).trimmed();
        if (!visit(item))
            return false;
    }
    return true;
}

// A cell's number in the value map: stored keys "<column>_<row>" read once
// into integer pairs.
inline quint64 cellKey(qint64 column, qint64 row)
{
    return (static_cast<quint64>(static_cast<quint32>(column)) << 32) | static_cast<quint32>(row);
}

// What the evaluators read of one piece with its cycle item: the form token,
// the table text and the comma chunks of the row and column lists (none for
// a chunk that is not an integer). Gives exactly what the marker functions
// above give, without building the marked text in the common case.
struct PieceReading {
    using Items = QVarLengthArray<std::optional<qint64>, 4>;
    QString form;                 // empty when the text holds no "Ф"
    std::optional<QString> table; // none when the text holds no "Т["
    Items rows;
    Items cols;
};
PieceReading readPiece(const QString &piece, const QString &cycleItem, bool withFormAndTable);

// True when readPiece takes its quick way for the text (upper case, no "("
// or "!"): then a cycle item of an axis the piece does not name only adds
// that list, which evaluators use to read a piece once per control.
bool isPlainUpperText(const QString &text);
// The comma chunks of a marker's segment («5», «[1..3]»).
PieceReading::Items listItemsOf(QStringView segment);

// "<column>_<row>" with both parts plain non-negative decimals.
std::optional<quint64> parseStoredCellKey(QStringView key);

} // namespace formula_term
