/*
 * Reads one A1 reference in a single pass from left to right, without backtracking: an optional
 * mark, letters, an optional mark, digits, then the end of the text. The parser checks only the
 * form; limits on row and column are left to A1::tryParse, which calls it through the shared
 * instance.
 */
#include "a1/a1_notation.h"

namespace a1 {

namespace {

bool isAsciiLetter(char16_t u) { return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'); }

} // namespace

QVariantMap A1NotationMatch::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("column"), column);
    map.insert(QStringLiteral("row"), row);
    map.insert(QStringLiteral("column1"), column);
    map.insert(QStringLiteral("row1"), row);
    map.insert(QStringLiteral("columnAbsolute"), columnAbsolute);
    map.insert(QStringLiteral("column1Absolute"), columnAbsolute);
    map.insert(QStringLiteral("rowAbsolute"), rowAbsolute);
    map.insert(QStringLiteral("row1Absolute"), rowAbsolute);
    return map;
}

std::optional<A1NotationMatch> A1Notation::parse(QStringView text) const
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    A1NotationMatch match;
    if (i < n && text[i] == u'$') {
        match.columnAbsolute = true;
        ++i;
    }
    const qsizetype lettersStart = i;
    while (i < n && isAsciiLetter(text[i].unicode()))
        ++i;
    // At least one letter is required, so "5" and "$5" give none.
    if (i == lettersStart)
        return std::nullopt;
    match.column = text.mid(lettersStart, i - lettersStart).toString().toUpper();
    if (i < n && text[i] == u'$') {
        match.rowAbsolute = true;
        ++i;
    }
    // The first digit must be 1 to 9, which rejects "A0" and "A01" as well as a text that ends
    // after the letters.
    if (i >= n || text[i] < u'1' || text[i] > u'9')
        return std::nullopt;
    const qsizetype digitsStart = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i != n)
        return std::nullopt;
    // The row stays text, so a run of any length matches and the caller detects overflow when
    // converting.
    match.row = text.mid(digitsStart).toString();
    return match;
}

const A1Notation &A1Notation::instance()
{
    static const A1Notation notation;
    return notation;
}

} // namespace a1
