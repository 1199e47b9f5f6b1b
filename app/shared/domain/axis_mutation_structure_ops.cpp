/*
 * Brings an operation's title lists to `count` maps, words the operation as a short label and
 * fills in its formula pivot. The title readers work on a normalised copy, so they answer the same
 * whether or not normalizeTitles() ran before them. Only normalizeTitles() changes the object;
 * withEnsuredFormulaPivot() returns an adjusted copy.
 */
#include "shared/domain/axis_mutation_structure_ops.h"

namespace {

// A short list is padded with empty maps and a long one loses its tail; a count of 0 or less gives
// an empty list.
QList<QMap<qint64, QString>> normalizedSlots(const QList<QMap<qint64, QString>> &titleSlots, qint64 count)
{
    QList<QMap<qint64, QString>> out;
    for (qint64 i = 0; i < count; ++i)
        out.append(i < titleSlots.size() ? titleSlots[int(i)] : QMap<qint64, QString>());
    return out;
}

} // namespace

void AxisMutationStructureOps::normalizeTitles()
{
    sideTitles = normalizedSlots(sideTitles, count);
    topTitles = normalizedSlots(topTitles, count);
}

QString AxisMutationStructureOps::shortLabel() const
{
    const QString axisWord = axis == FormulaAxisKind::col ? QStringLiteral("гр.") : QStringLiteral("стр.");
    QString sign;
    qint64 multiplier = count;
    switch (operation) {
    case FormulaAxisMutationOp::move:
        sign = moveDelta < 0 ? QStringLiteral("↑") : QStringLiteral("↓");
        // A move shows its distance instead of its line count: moveDelta -2 at row 4 gives
        // "↑стр.4×2".
        multiplier = std::abs(moveDelta);
        break;
    case FormulaAxisMutationOp::remove:
        sign = QStringLiteral("−");
        break;
    case FormulaAxisMutationOp::insert:
        sign = QStringLiteral("+");
        break;
    }
    QString out = sign + axisWord + QString::number(schemaPivot);
    if (multiplier >= 2)
        out += QStringLiteral("×") + QString::number(multiplier);
    return out;
}

namespace {

QString joinedTitle(const QList<QMap<qint64, QString>> &titleSlots, qint64 slot, qint64 lines)
{
    if (slot < 0 || slot >= titleSlots.size() || lines <= 0)
        return {};
    QStringList kept;
    const QMap<qint64, QString> &map = titleSlots[slot];
    for (qint64 line = 1; line <= lines; ++line) {
        const QString text = map.value(line).trimmed();
        // Only the last kept text is compared: "A", "", "A", "B" gives "A -> B", while "A", "B",
        // "A" keeps all three.
        if (text.isEmpty() || (!kept.isEmpty() && kept.last() == text))
            continue;
        kept.append(text);
    }
    return kept.join(QStringLiteral(" -> "));
}

} // namespace

QString AxisMutationStructureOps::joinedSideTitle(qint64 slot, qint64 lines) const
{
    return joinedTitle(normalizedSlots(sideTitles, count), slot, lines);
}

QString AxisMutationStructureOps::joinedTopTitle(qint64 slot, qint64 lines) const
{
    return joinedTitle(normalizedSlots(topTitles, count), slot, lines);
}

AxisMutationStructureOps AxisMutationStructureOps::withEnsuredFormulaPivot(qint64 fixedColumns, qint64 fixedRows) const
{
    if (zone == AxisMutationZone::fixed)
        return *this;
    AxisMutationStructureOps out = *this;
    if (axis == FormulaAxisKind::row) {
        // Row pivots leave out the header rows: grid row 5 under 2 header rows becomes 3. A stored
        // pivot is kept.
        if (!formulaPivot && schemaPivot - fixedRows >= 1)
            out.formulaPivot = schemaPivot - fixedRows;
        return out;
    }
    // Column pivots are grid indices. With 2 side-title columns and schemaPivot 7, a stored 5 is
    // the old form and becomes 7; other stored values stay, so a second call changes nothing.
    if (schemaPivot > fixedColumns
        && (!formulaPivot || (fixedColumns >= 1 && *formulaPivot == schemaPivot - fixedColumns)))
        out.formulaPivot = schemaPivot;
    return out;
}
