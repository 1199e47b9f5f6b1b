/*
 * Splits the text of a formula piece, with its cycle item appended, into form token, table text,
 * row list and column list. Two ways lead there. The general one has markBoundaries put "!" before
 * the markers, and the segment functions then cut between those signs. The quick one in readPiece
 * finds the same cuts by index and copies no marked text, so a change to the boundary rules in one
 * way must be repeated in the other. Nothing here keeps state between calls.
 */
#include "shared/domain/formula_term_reading.h"

#include "shared/services/formula/formula_parser_service.h"

#include <limits>

namespace formula_term {

// With piece «ГР3» and item «СТР5» the result is "!ГР3!СТР5!".
QString markBoundaries(const QString &piece, const QString &cycleItem, bool withFormAndTable)
{
    QString text = piece + cycleItem;
    if (text.contains(QLatin1Char('(')))
        text = FormulaParserService::instance().normalizeTableParenthesesToBrackets(text);
    text = FormulaParserService::upperSameLength(text);
    // Marks the first occurrence alone. With «СТР1» and item «СТР5» the second marker gets no
    // boundary, so the row segment becomes "1СТР5".
    const auto bang = [&text](QStringView marker) {
        const qsizetype at = text.indexOf(marker);
        if (at >= 0)
            text.insert(at, QLatin1Char('!'));
    };
    if (withFormAndTable) {
        bang(u"Ф");
        bang(u"Т[");
    }
    bang(u"СТР");
    bang(u"ГР");
    text += QLatin1Char('!');
    return text;
}

std::optional<QString> segmentAfter(const QString &marked, QStringView marker)
{
    const qsizetype at = marked.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    // In "!ГР3!СТР5!" the marker "ГР" is found at 1, so the segment runs from 3 to the "!" at 4
    // and is "3".
    const qsizetype start = at + marker.size();
    qsizetype end = marked.indexOf(QLatin1Char('!'), start);
    if (end < 0)
        end = marked.size();
    return marked.mid(start, end - start);
}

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

QString formToken(const QString &marked)
{
    const qsizetype at = marked.indexOf(QChar(u'Ф'));
    if (at < 0)
        return {};
    // Searching from the "Ф" itself skips the boundary put before it; unlike segmentAfter, the
    // marker stays in the result.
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
    // A sign with no digit after it is not a number.
    if (i >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Tested before multiplying, because signed overflow is undefined. The magnitude must fit
        // the positive range, so the negation at the end cannot overflow, and -9223372036854775808
        // reads as none.
        if (value > (std::numeric_limits<qint64>::max() - (c - u'0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

namespace {

// A chunk that is not an integer keeps its place as none, so callers can tell where the list
// breaks: "1,,3" gives 1, none, 3, while the trailing comma of "1," adds nothing.
PieceReading::Items chunksOf(const QString &expanded)
{
    PieceReading::Items items;
    forEachChunk(expanded, [&items](QStringView item) {
        items.push_back(readInteger(item));
        return true;
    });
    return items;
}

// A segment that is one plain integer, with or without its brackets, reads
// without expanding; anything else goes the general way.
PieceReading::Items listItems(QStringView segment)
{
    if (segment.isEmpty())
        return {};
    QStringView list = segment;
    if (list.size() >= 2 && list.front() == QLatin1Char('[') && list.back() == QLatin1Char(']'))
        list = list.mid(1, list.size() - 2);
    // Fifteen digits stay far below the qint64 limit, so this loop needs no overflow test. A sign,
    // a range or a comma fails the digit test and goes to expandListSpec.
    if (!list.isEmpty() && list.size() <= 15) {
        qint64 v = 0;
        bool digits = true;
        for (const QChar c : list) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                digits = false;
                break;
            }
            v = v * 10 + (c.unicode() - u'0');
        }
        if (digits) {
            PieceReading::Items one;
            one.push_back(v);
            return one;
        }
    }
    return chunksOf(FormulaParserService::instance().expandListSpec(list.toString()));
}

// True when markBoundaries might do more than insert its signs: small letters would change case,
// "(" may be rewritten, and a "!" already present would act as a boundary. Characters outside
// ASCII and U+0400 to U+042F count as special too.
bool hasLowerOrSpecial(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plainAscii = u < 0x80 && !(u >= u'a' && u <= u'z') && u != u'(' && u != u'!';
        const bool upperCyrillic = u >= 0x0400 && u <= 0x042F;
        if (!plainAscii && !upperCyrillic)
            return true;
    }
    return false;
}

} // namespace

bool isPlainUpperText(const QString &text)
{
    return !hasLowerOrSpecial(text);
}

PieceReading::Items listItemsOf(QStringView segment)
{
    return listItems(segment);
}

PieceReading readPiece(const QString &piece, const QString &cycleItem, bool withFormAndTable)
{
    PieceReading out;
    const QString text = piece + cycleItem;
    if (hasLowerOrSpecial(text)) {
        const QString marked = markBoundaries(piece, cycleItem, withFormAndTable);
        if (withFormAndTable) {
            out.form = formToken(marked);
            out.table = tableText(marked);
        }
        out.rows = chunksOf(markerList(marked, u"СТР"));
        out.cols = chunksOf(markerList(marked, u"ГР"));
        return out;
    }
    // Upper case already and no "(" or "!": the boundaries stand at the first
    // occurrences of the markers in the text itself.
    const qsizetype n = text.size();
    // -1 means the marker is absent. Without withFormAndTable f and t stay -1, so "Ф" and "Т["
    // then cut no list, just as markBoundaries gives them no boundary.
    qsizetype f = -1;
    qsizetype t = -1;
    qsizetype r = -1;
    qsizetype c = -1;
    const QChar *d = text.constData();
    // For «ФА1Т[2]ГР3» this finds f = 0, t = 3 and c = 7, which gives form "ФА1", table "2" and
    // column 3.
    for (qsizetype i = 0; i < n; ++i) {
        switch (d[i].unicode()) {
        case u'Ф':
            if (f < 0 && withFormAndTable)
                f = i;
            break;
        case u'Т':
            if (t < 0 && withFormAndTable && i + 1 < n && d[i + 1] == QLatin1Char('['))
                t = i;
            break;
        case u'С':
            if (r < 0 && i + 2 < n && d[i + 1] == QChar(u'Т') && d[i + 2] == QChar(u'Р'))
                r = i;
            break;
        case u'Г':
            if (c < 0 && i + 1 < n && d[i + 1] == QChar(u'Р'))
                c = i;
            break;
        default:
            break;
        }
    }
    // Markers may stand in any order, so a segment ends at the nearest one at or after from, or at
    // the end of the text. Absent markers drop out because from is never negative.
    const auto nextBoundary = [&](qsizetype from) {
        qsizetype best = n;
        for (const qsizetype b : {f, t, r, c}) {
            if (b >= from && b < best)
                best = b;
        }
        return best;
    };
    if (f >= 0) {
        // Starting one past f keeps the form's own marker from ending it at once.
        const qsizetype end = nextBoundary(f + 1);
        out.form = text.mid(f, end - f);
    }
    if (t >= 0) {
        const qsizetype start = t + 2;
        const qsizetype close = text.indexOf(QLatin1Char(']'), start);
        const qsizetype end = close < 0 ? n : close;
        // tableText keeps a boundary sign that falls between the brackets: «Т[ГР3]» reads as
        // "!ГР3". A plain cut would lose that sign and give another table text.
        if (nextBoundary(start) < end) {
            // A marker inside the brackets: read it the marked way.
            out.table = tableText(markBoundaries(piece, cycleItem, withFormAndTable));
        } else {
            out.table = text.mid(start, end - start).trimmed();
        }
    }
    if (r >= 0) {
        const qsizetype start = r + 3;
        out.rows = listItems(QStringView(text).mid(start, nextBoundary(start) - start));
    }
    if (c >= 0) {
        const qsizetype start = c + 2;
        out.cols = listItems(QStringView(text).mid(start, nextBoundary(start) - start));
    }
    return out;
}

std::optional<quint64> parseStoredCellKey(QStringView key)
{
    // Read in one pass over the characters: tables of hundreds of thousands
    // of values are read this way whenever a check starts.
    const QChar *p = key.constData();
    const qsizetype n = key.size();
    qint64 parts[2] = {0, 0};
    int part = 0;
    qsizetype digits = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        // A second "_" does not enter here and fails the digit test below.
        if (c == u'_' && part == 0) {
            if (digits == 0)
                return std::nullopt;
            part = 1;
            digits = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // No leading zero and at most nine digits, as the store writes them.
        if ((digits == 1 && parts[part] == 0) || ++digits > 9)
            return std::nullopt;
        parts[part] = parts[part] * 10 + (c - u'0');
    }
    // Rejects a key without "_", the empty key included, and one with nothing after it.
    if (part != 1 || digits == 0)
        return std::nullopt;
    // Nine digits are at most 999999999, which fits the 32 bits cellKey gives each part, so two
    // different stored keys cannot collide.
    return cellKey(parts[0], parts[1]);
}

} // namespace formula_term
