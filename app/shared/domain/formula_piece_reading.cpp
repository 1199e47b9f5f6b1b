/*
 * Cuts one piece of formula text into its form, table, row and column parts. markBoundaries() runs
 * first and puts "!" before each marker and at the end; the other text readers then search that
 * marked text and take what lies between a marker and its end. readInteger() and
 * parseStoredCellKey() stand apart and turn plain text into numbers, giving none for malformed
 * input.
 */
#include "shared/domain/formula_piece_reading.h"

#include "shared/services/formula/formula_parser_service.h"

#include <limits>

namespace formula_piece {

QString markBoundaries(const QString &piece, const QString &cycleItem, bool withFormAndTable)
{
    QString text = piece + cycleItem;
    if (text.contains(QLatin1Char('(')))
        text = FormulaParserService::instance().normalizeTableParenthesesToBrackets(text);
    text = FormulaParserService::upperSameLength(text);
    // Only the first occurrence of a marker gets a "!". Each call searches the text anew, so
    // earlier insertions don't upset later positions.
    const auto bang = [&text](QStringView marker) {
        const qsizetype at = text.indexOf(marker);
        if (at >= 0)
            text.insert(at, QLatin1Char('!'));
    };
    if (withFormAndTable) {
        bang(u"Ф");
        bang(u"Т[");
    }
    // "СТР[1]ГР[2]" becomes "!СТР[1]!ГР[2]!"; without the final "!" the last segment would have no
    // end mark.
    bang(u"СТР");
    bang(u"ГР");
    text += QLatin1Char('!');
    return text;
}

// None means the marker is absent; an empty string means it is there with nothing before the next
// "!". For "!СТР[1]!ГР[2]!" and "СТР" the result is "[1]".
std::optional<QString> segmentAfter(const QString &marked, QStringView marker)
{
    const qsizetype at = marked.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + marker.size();
    qsizetype end = marked.indexOf(QLatin1Char('!'), start);
    if (end < 0)
        end = marked.size();
    return marked.mid(start, end - start);
}

// An absent marker and an empty segment both give an empty list here. One outer pair of brackets
// is removed before expansion, so "[1,2]" is expanded as "1,2".
QString markerList(const QString &marked, QStringView marker)
{
    const auto segment = segmentAfter(marked, marker);
    if (!segment || segment->isEmpty())
        return {};
    QString list = *segment;
    if (list.size() >= 2 && list.startsWith(QLatin1Char('[')) && list.endsWith(QLatin1Char(']')))
        list = list.mid(1, list.size() - 2);
    return FormulaParserService::instance().expandListSpec(list);
}

// Unlike segmentAfter(), the result keeps the marker itself: "!Ф5!СТР[1]!" gives "Ф5".
QString formToken(const QString &marked)
{
    const qsizetype at = marked.indexOf(QChar(u'Ф'));
    if (at < 0)
        return {};
    qsizetype end = marked.indexOf(QLatin1Char('!'), at);
    if (end < 0)
        end = marked.size();
    return marked.mid(at, end - at);
}

std::optional<QString> tableText(const QString &marked)
{
    const qsizetype at = marked.indexOf(QStringLiteral("Т["));
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + 2;
    // The table name ends at the first "]", not at "!", so a "!" inside the brackets would stay in
    // the name.
    qsizetype end = marked.indexOf(QLatin1Char(']'), start);
    if (end < 0)
        end = marked.size();
    return marked.mid(start, end - start).trimmed();
}

std::optional<qint64> readInteger(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Tested before multiplying, so value never overflows: 9223372036854775807 is still read,
        // while a last digit of 8 gives none, with a minus sign too.
        if (value > (std::numeric_limits<qint64>::max() - (c - u'0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

std::optional<quint64> parseStoredCellKey(const QString &key)
{
    const qsizetype us = key.indexOf(QLatin1Char('_'));
    if (us <= 0 || us == key.size() - 1)
        return std::nullopt;
    const auto plain = [](QStringView t) -> std::optional<qint64> {
        // A leading zero is refused so that each number has one spelling: "0_2" is read, "07_2" is
        // not. Nine digits at most keep each number within 32 bits.
        if (t.isEmpty() || t.size() > 9 || (t.size() > 1 && t[0] == QLatin1Char('0')))
            return std::nullopt;
        qint64 v = 0;
        for (const QChar c : t) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            v = v * 10 + (c.unicode() - u'0');
        }
        return v;
    };
    const auto column = plain(QStringView(key).left(us));
    const auto row = plain(QStringView(key).mid(us + 1));
    if (!column || !row)
        return std::nullopt;
    return cellKey(*column, *row);
}

} // namespace formula_piece
