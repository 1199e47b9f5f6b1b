/*
 * Writes and reads one line of six quoted fields; the reader jumps from quote to quote, so commas
 * inside a field are kept as text.
 */
#include "shared/data/legacy_quoted_cell_line.h"

namespace {
const QChar kQuote = QLatin1Char('"');
}

QString formatLegacyQuotedCellLine(const LegacyQuotedCellFields &f)
{
    QStringList quoted;
    for (const QString *v : {&f.data, &f.year, &f.form, &f.table, &f.column, &f.row})
        quoted << kQuote + *v + kQuote;
    return quoted.join(QLatin1Char(','));
}

std::optional<QStringList> parseLegacyQuotedCellLine(const QString &line)
{
    const QString s = line.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (true) {
        if (i >= n || s[i] != kQuote)
            return std::nullopt;
        // An empty field "" closes at i + 1 and gives an empty text.
        const qsizetype close = s.indexOf(kQuote, i + 1);
        if (close < 0)
            return std::nullopt;
        fields << s.mid(i + 1, close - i - 1);
        if (close == n - 1)
            break;
        if (s[close + 1] != QLatin1Char(','))
            return std::nullopt;
        i = close + 2;
        // Reached only after a comma that ends the line; the count below still demands six fields.
        if (i == n)
            break;
    }
    if (fields.size() != 6)
        return std::nullopt;
    return fields;
}
