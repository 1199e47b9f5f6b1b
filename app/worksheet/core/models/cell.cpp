/*
 * Gives a Cell its text form and a hash that fits its equality.
 */
#include "worksheet/core/models/cell.h"

#include <QHash>

namespace worksheet {

using ::qHash;

QString Cell::toString() const
{
    const QString null = QStringLiteral("null");
    // Absent rich text prints as null, an empty run list as [].
    QString runs = null;
    if (richText) {
        QStringList parts;
        for (const TextRun &run : *richText)
            parts << run.text.value_or(QString());
        runs = u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    return QStringLiteral("Cell(value: %1, style: %2, format: %3, richText: %4)")
        .arg(value ? value->toString() : null, style ? style->toString() : null, format ? format->toString() : null, runs);
}

size_t qHash(const Cell &cell, size_t seed) noexcept
{
    seed = cell.value ? qHash(*cell.value, seed) : seed ^ 1U;
    seed = cell.style ? qHash(*cell.style, seed) : seed ^ 2U;
    seed = cell.format ? qHash(*cell.format, seed) : seed ^ 3U;
    // Only the number of runs is hashed, with -1 for no rich text. Equal cells still hash alike;
    // cells that differ only in their runs' content can collide and are told apart by ==.
    return qHashMulti(seed, cell.richText ? cell.richText->size() : qsizetype(-1));
}

} // namespace worksheet
