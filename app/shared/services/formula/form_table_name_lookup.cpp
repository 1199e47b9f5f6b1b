/*
 * Turns a name from a formula into the spellings to look up, and builds the placeholders for an
 * SQL IN list.
 */
#include "shared/services/formula/form_table_name_lookup.h"

QStringList formNameLookupCandidates(const QString &name)
{
    const QString t = name.trimmed().toUpper();
    if (t.isEmpty())
        return {};
    // A lone «Ф» takes the other branch, since cutting its letter would leave an empty candidate.
    if (t.startsWith(QChar(u'Ф')) && t.size() >= 2)
        return {t, t.mid(1)};
    return {t, QStringLiteral("Ф") + t};
}

QStringList tableNameLookupCandidates(const QString &name)
{
    QString t = name.trimmed().toUpper();
    if (t.startsWith(QChar(u'Т')))
        t = t.mid(1).trimmed();
    // Peels nested pairs too: «[(1000)]» becomes «1000», while «[]» ends empty and gives no
    // candidates.
    while (t.size() >= 2
           && ((t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
               || (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))))
        t = t.mid(1, t.size() - 2).trimmed();
    if (t.isEmpty())
        return {};
    return {QLatin1Char('(') + t + QLatin1Char(')'), t};
}

QString sqlInPlaceholders(int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += QLatin1Char('?');
    }
    return out;
}
