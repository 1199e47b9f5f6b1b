#include "features/form_printing/domain/form_print_document_xml.h"

#include "core/utils/app_error.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>

namespace {

constexpr qsizetype kMaxCellLength = 200000;

enum Kind { Tbl = 0, Tr = 1, Tc = 2 };

// One pass over the text for the three element kinds: each kind's ranges in
// order of their start, nested ones included, and the cells of the top-level
// tables by address. An opening tag counts only when the character after
// "<w:<tag>" ends the name (so "<w:tblPr" or "<w:tcPr" are not elements of
// these kinds); a closing tag closes the innermost open element of its kind.
// An element that never closes ends the search of its kind there, as if the
// text stopped at it.
struct Scan {
    QList<XmlTagRange> ranges[3];
    QHash<quint64, XmlTagRange> cells;
};

quint64 cellKey(int t, int r, int c)
{
    return (quint64(quint32(t)) << 42) ^ (quint64(quint32(r)) << 21) ^ quint64(quint32(c));
}

// The scan and the splice work on the text in either form: UTF-16 for the
// callers that hold a QString, UTF-8 as the package stores the part (a large
// template's part is several megabytes, and its conversion both ways cost
// more than the whole fill). Every name looked at is ASCII.
bool is(QChar a, char b)
{
    return a.unicode() == char16_t(uchar(b));
}

bool is(char a, char b)
{
    return a == b;
}

qsizetype findChar(QStringView text, char c, qsizetype from)
{
    return text.indexOf(QLatin1Char(c), from);
}

qsizetype findChar(QByteArrayView text, char c, qsizetype from)
{
    return text.indexOf(c, from);
}

template <typename View> struct TextOf;
template <> struct TextOf<QStringView> {
    using type = QString;
};
template <> struct TextOf<QByteArrayView> {
    using type = QByteArray;
};

qsizetype findLastAscii(const QString &text, const char *ascii)
{
    return text.lastIndexOf(QLatin1String(ascii));
}

qsizetype findLastAscii(const QByteArray &text, const char *ascii)
{
    return text.lastIndexOf(ascii);
}

void appendAscii(QString &out, const char *ascii)
{
    out.append(QLatin1String(ascii));
}

void appendAscii(QByteArray &out, const char *ascii)
{
    out.append(ascii);
}

template <typename Ch>
bool endsName(Ch ch)
{
    return is(ch, '\t') || is(ch, '\n') || is(ch, '\r') || is(ch, ' ') || is(ch, '/') || is(ch, '>');
}

// The first place at or after from where the ASCII tag text stands: every
// tag searched for starts with "<", and a search for one character is far
// quicker than one for a string (cells are mostly run properties and blanks).
template <typename View>
qsizetype findTag(View text, const char *tag, qsizetype from = 0)
{
    const qsizetype length = qsizetype(std::strlen(tag));
    const qsizetype last = text.size() - length;
    for (qsizetype at = findChar(text, tag[0], from); at >= 0 && at <= last; at = findChar(text, tag[0], at + 1)) {
        qsizetype i = 1;
        while (i < length && is(text[at + i], tag[i]))
            ++i;
        if (i == length)
            return at;
    }
    return -1;
}

// Which of "w:tbl", "w:tr", "w:tc" the text after "<" (or after "</")
// begins with, and its length; -1 for any other name.
template <typename View>
int wordTagKind(View rest, qsizetype &length)
{
    if (rest.size() < 4 || !is(rest[0], 'w') || !is(rest[1], ':') || !is(rest[2], 't'))
        return -1;
    const auto third = rest[3];
    if (is(third, 'r')) {
        length = 4;
        return Tr;
    }
    if (is(third, 'c')) {
        length = 4;
        return Tc;
    }
    if (is(third, 'b') && rest.size() >= 5 && is(rest[4], 'l')) {
        length = 5;
        return Tbl;
    }
    return -1;
}

template <typename View>
Scan scanWordTags(View xml, bool locateCells)
{
    Scan scan;
    struct Open {
        Kind kind;
        qsizetype slot;  // index into the kind's ranges
        bool topLevel;   // a table outside every other table
        bool ownedRow;   // a row of a top-level table
        int number;      // table number, or row number within its table
        int tableNumber; // a row's table
        int children;    // rows of a table, cells of a row
        qsizetype tableSlot; // a row's table
    };
    struct PendingCell {
        qsizetype cell;
        qsizetype row;
        qsizetype table;
    };
    QHash<quint64, PendingCell> pending;
    QList<Open> stack; // open elements, innermost last
    QList<qsizetype> cellSlots; // the tc slot of each located cell, by insertion
    int topTables = 0;
    const qsizetype n = xml.size();
    qsizetype pos = 0;
    while ((pos = findChar(xml, '<', pos)) >= 0) {
        if (pos + 1 >= n)
            break;
        const View rest = xml.sliced(pos + 1);
        if (is(rest.front(), '/')) {
            qsizetype length = 0;
            const int kind = wordTagKind(rest.sliced(1), length);
            if (kind < 0 || rest.size() <= 1 + length || !is(rest[1 + length], '>')) {
                ++pos;
                continue;
            }
            const qsizetype end = pos + 3 + length;
            // The innermost open element of this kind; what was opened inside
            // it and is still open never closed.
            for (qsizetype i = stack.size() - 1; i >= 0; --i) {
                if (stack[i].kind != Kind(kind))
                    continue;
                scan.ranges[kind][stack[i].slot].end = end;
                stack.resize(i);
                break;
            }
            pos = end;
            continue;
        }
        qsizetype length = 0;
        int kind = wordTagKind(rest, length);
        if (kind >= 0 && (pos + 1 + length >= n || !endsName(xml.at(pos + 1 + length))))
            kind = -1;
        if (kind < 0) {
            ++pos;
            continue;
        }
        const qsizetype gt = findChar(xml, '>', pos);
        if (gt < 0)
            break;
        const bool empty = is(xml.at(gt - 1), '/');
        Open open{Kind(kind), scan.ranges[kind].size(), false, false, 0, 0, 0, -1};
        scan.ranges[kind].append({pos, empty ? gt + 1 : -1});
        if (locateCells) {
            qsizetype tableAt = -1;
            qsizetype rowAt = -1;
            for (qsizetype i = stack.size() - 1; i >= 0; --i) {
                if (stack[i].kind == Tbl) {
                    tableAt = i;
                    break;
                }
                if (stack[i].kind == Tr && rowAt < 0)
                    rowAt = i;
            }
            if (kind == Tbl) {
                if (tableAt < 0) {
                    open.topLevel = true;
                    open.number = ++topTables;
                }
            } else if (kind == Tr) {
                if (tableAt >= 0 && stack[tableAt].topLevel) {
                    open.ownedRow = true;
                    open.tableNumber = stack[tableAt].number;
                    open.tableSlot = stack[tableAt].slot;
                    open.number = ++stack[tableAt].children;
                }
            } else if (tableAt >= 0 && stack[tableAt].topLevel && rowAt > tableAt && stack[rowAt].ownedRow) {
                Open &row = stack[rowAt];
                const int c = ++row.children;
                // The range is known once the cell closes.
                pending.insert(cellKey(row.tableNumber, row.number, c), {open.slot, row.slot, row.tableSlot});
            }
        }
        if (!empty)
            stack.append(open);
        pos = gt + 1;
    }
    // An element that never closed stops its kind's search at its start.
    for (int k = 0; k < 3; ++k) {
        auto &list = scan.ranges[k];
        for (qsizetype i = 0; i < list.size(); ++i)
            if (list[i].end < 0) {
                list.resize(i);
                break;
            }
    }
    // A cell counts when it, its row and its table all closed within the search.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        if (it->cell < scan.ranges[Tc].size() && it->row < scan.ranges[Tr].size() && it->table < scan.ranges[Tbl].size())
            scan.cells.insert(it.key(), scan.ranges[Tc][it->cell]);
    return scan;
}

QString shortenForDisplay(const QString &text)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString t = QString(text).replace(spaces, QStringLiteral(" ")).trimmed();
    if (t.size() > 40)
        t = t.left(40) + QStringLiteral("…");
    return t;
}

// A cell's new text in pieces of the original (its opening tag and the first
// cell and run properties) around the written value, appended to the result
// directly instead of being built cell by cell first.
template <typename View>
struct CellRewrite {
    View head;      // the whole cell when it is left as it was
    View cellProps;
    View runProps;
    typename TextOf<View>::type escaped;
    bool wrap = false;

    qsizetype size() const
    {
        return head.size() + (wrap ? cellProps.size() + runProps.size() + escaped.size() + 64 : 0);
    }
    void appendTo(typename TextOf<View>::type &out) const
    {
        out.append(head);
        if (!wrap)
            return;
        out.append(cellProps);
        appendAscii(out, "<w:p><w:r>");
        out.append(runProps);
        appendAscii(out, "<w:t xml:space=\"preserve\">");
        out.append(escaped);
        appendAscii(out, "</w:t></w:r></w:p></w:tc>");
    }
};

template <typename View>
struct Replacement {
    qsizetype start;
    qsizetype end;
    CellRewrite<View> text;
    int t, r, c;
    QString value;
};

template <typename View>
typename TextOf<View>::type spliceXmlRanges(View xml, QList<Replacement<View>> &accepted)
{
    std::sort(accepted.begin(), accepted.end(),
              [](const Replacement<View> &a, const Replacement<View> &b) { return a.start < b.start; });
    typename TextOf<View>::type out;
    qsizetype total = xml.size();
    for (const auto &r : accepted)
        total += r.text.size() - (r.end - r.start);
    out.reserve(std::max<qsizetype>(total, 0));
    qsizetype pos = 0;
    for (const Replacement<View> &r : accepted) {
        if (r.start < pos)
            continue;
        out.append(xml.sliced(pos, r.start - pos));
        r.text.appendTo(out);
        pos = r.end;
    }
    out.append(xml.sliced(pos));
    return out;
}

QString unescape(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

} // namespace

QString FormPrintMissedCell::label() const
{
    QString out = QStringLiteral("т%1 стр%2 гр%3 (%4)").arg(table).arg(row).arg(column).arg(reason);
    if (!text.isEmpty())
        out += QStringLiteral(" «%1»").arg(text);
    return out;
}

QList<XmlTagRange> findXmlTagRanges(const QString &xml, const QString &tag)
{
    const Scan scan = scanWordTags(QStringView(xml), false);
    if (tag == QLatin1String("tbl"))
        return scan.ranges[Tbl];
    if (tag == QLatin1String("tr"))
        return scan.ranges[Tr];
    if (tag == QLatin1String("tc"))
        return scan.ranges[Tc];
    return {};
}

QString escapeWordXml(const QString &text)
{
    // Figures carry none of these: the common case copies nothing.
    bool plain = true;
    for (const QChar ch : text)
        if (ch == QLatin1Char('&') || ch == QLatin1Char('<') || ch == QLatin1Char('>') || ch == QLatin1Char('"')) {
            plain = false;
            break;
        }
    if (plain)
        return text;
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

namespace {

bool isWordChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == QLatin1Char('_');
}

// A byte of a multi-byte character counts as a letter, as nearly every
// character beyond ASCII in a name would.
bool isWordChar(char ch)
{
    const uchar u = uchar(ch);
    return u >= 0x80 || std::isalnum(u) || ch == '_';
}

// The first cell-properties element: "<w:tcPr" up to the first "</w:tcPr>"
// after it, or a self-closed "<w:tcPr …/>".
template <typename View>
View firstCellProperties(View content)
{
    static const char open[] = "<w:tcPr";
    static const char close[] = "</w:tcPr>";
    qsizetype from = 0;
    while (true) {
        const qsizetype at = findTag(content, open, from);
        if (at < 0)
            return {};
        const qsizetype end = findTag(content, close, at);
        if (end >= 0)
            return content.sliced(at, end + qsizetype(sizeof close - 1) - at);
        const qsizetype after = at + qsizetype(sizeof open - 1);
        if (after >= content.size() || !isWordChar(content.at(after))) {
            const qsizetype gt = findChar(content, '>', after);
            if (gt > at && is(content.at(gt - 1), '/'))
                return content.sliced(at, gt + 1 - at);
        }
        from = after;
    }
}

// The first run-properties element "<w:rPr" … "</w:rPr>".
template <typename View>
View firstRunProperties(View content)
{
    static const char open[] = "<w:rPr";
    static const char close[] = "</w:rPr>";
    const qsizetype at = findTag(content, open);
    if (at < 0)
        return {};
    const qsizetype end = findTag(content, close, at);
    if (end < 0)
        return {};
    return content.sliced(at, end + qsizetype(sizeof close - 1) - at);
}

// The escaped value as the text form holds it.
QString escapedIn(QStringView, const QString &value)
{
    return escapeWordXml(value);
}

QByteArray escapedIn(QByteArrayView, const QString &value)
{
    return escapeWordXml(value).toUtf8();
}

template <typename View>
CellRewrite<View> rewriteCell(View cellXml, const QString &text)
{
    static const char cellClose[] = "</w:tc>";
    const qsizetype closeLength = qsizetype(sizeof cellClose - 1);
    CellRewrite<View> out;
    out.head = cellXml;
    const qsizetype openEnd = findChar(cellXml, '>', 0);
    // A located cell ends with its closing tag.
    qsizetype closeAt = -1;
    if (cellXml.size() >= closeLength && findTag(cellXml.sliced(cellXml.size() - closeLength), cellClose) == 0)
        closeAt = cellXml.size() - closeLength;
    else
        for (qsizetype at = findTag(cellXml, cellClose); at >= 0; at = findTag(cellXml, cellClose, at + 1))
            closeAt = at;
    if (openEnd < 0 || closeAt < 0 || closeAt < openEnd + 1)
        return out;
    const View content = cellXml.sliced(openEnd + 1, closeAt - openEnd - 1);
    out.head = cellXml.first(openEnd + 1);
    out.cellProps = firstCellProperties(content);
    out.runProps = firstRunProperties(content);
    if (findTag(out.runProps, "<w:p") >= 0 || findTag(out.runProps, "<w:tbl") >= 0 || findTag(out.runProps, "<w:tc") >= 0)
        out.runProps = {};
    out.escaped = escapedIn(cellXml, text);
    out.wrap = true;
    return out;
}

// The length a range has as UTF-16 text, whichever form it is read in.
qsizetype utf16Length(QStringView text)
{
    return text.size();
}

qsizetype utf16Length(QByteArrayView text)
{
    qsizetype n = 0;
    for (const char ch : text) {
        const uchar u = uchar(ch);
        if ((u & 0xC0) != 0x80)
            n += u >= 0xF0 ? 2 : 1;
    }
    return n;
}

template <typename View>
struct FillOutcome {
    typename TextOf<View>::type xml;
    int written = 0;
    int wordTables = 0;
    QList<FormPrintMissedCell> missedCells;
};

template <typename View>
FillOutcome<View> fillDocumentXml(View xml, const QList<FormPrintWordFill> &fills)
{
    FillOutcome<View> result;
    if (fills.isEmpty()) {
        result.xml = typename TextOf<View>::type(xml.data(), xml.size());
        result.wordTables = int(scanWordTags(xml, false).ranges[Tbl].size());
        return result;
    }
    // A later fill of the same address replaces the text in the first one's place.
    QList<std::tuple<int, int, int>> order;
    QHash<quint64, QString> values;
    for (const FormPrintWordFill &f : fills) {
        const quint64 k = cellKey(f.t, f.r, f.c);
        if (!values.contains(k))
            order.append({f.t, f.r, f.c});
        values.insert(k, f.v);
    }
    const Scan located = scanWordTags(xml, true);
    result.wordTables = int(located.ranges[Tbl].size());

    QList<Replacement<View>> candidates;
    candidates.reserve(order.size());
    for (const auto &[t, r, c] : order) {
        const QString value = values.value(cellKey(t, r, c));
        const auto it = located.cells.constFind(cellKey(t, r, c));
        if (it == located.cells.constEnd()) {
            result.missedCells.append({t, r, c, QStringLiteral("нет ячейки"), shortenForDisplay(value)});
            continue;
        }
        const View cell = xml.sliced(it->start, it->end - it->start);
        if (cell.size() > kMaxCellLength && utf16Length(cell) > kMaxCellLength) {
            result.missedCells.append({t, r, c, QStringLiteral("слишком большая"), shortenForDisplay(value)});
            continue;
        }
        candidates.append({it->start, it->end, rewriteCell(cell, value), t, r, c, value});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Replacement<View> &a, const Replacement<View> &b) {
        const qsizetype la = a.end - a.start;
        const qsizetype lb = b.end - b.start;
        if (la != lb)
            return la < lb;
        return a.start < b.start;
    });
    // Accepted ones do not overlap, so ordered by start they are found by a
    // binary search instead of a scan over all of them.
    QMap<qsizetype, qsizetype> acceptedSpans; // start -> end
    QList<Replacement<View>> accepted;
    for (Replacement<View> &rep : candidates) {
        if (rep.start >= rep.end)
            continue;
        bool overlaps = false;
        auto next = acceptedSpans.lowerBound(rep.start);
        if (next != acceptedSpans.end() && next.key() < rep.end)
            overlaps = true;
        if (!overlaps && next != acceptedSpans.begin()) {
            auto prev = std::prev(next);
            if (prev.value() > rep.start)
                overlaps = true;
        }
        if (overlaps) {
            result.missedCells.append(
                {rep.t, rep.r, rep.c, QStringLiteral("пересечение"), shortenForDisplay(rep.value)});
            continue;
        }
        acceptedSpans.insert(rep.start, rep.end);
        accepted.append(std::move(rep));
    }
    result.written = int(accepted.size());
    result.xml = spliceXmlRanges(xml, accepted);
    // The closing tag stands at the end: searched from there.
    if (findLastAscii(result.xml, "</w:document>") < 0)
        throw AppError(QStringLiteral("После заполнения шаблон печати повреждён (нет закрытия document)."),
                       AppError::Kind::InvalidArgument);
    std::stable_sort(result.missedCells.begin(), result.missedCells.end(),
                     [](const FormPrintMissedCell &a, const FormPrintMissedCell &b) {
                         return std::tie(a.table, a.row, a.column) < std::tie(b.table, b.row, b.column);
                     });
    return result;
}

// The outcome as the text or the bytes entry point answers it.
template <class Result, class View>
Result fillResult(FillOutcome<View> filled)
{
    Result result;
    result.xml = std::move(filled.xml);
    result.written = filled.written;
    result.wordTables = filled.wordTables;
    result.missed = int(filled.missedCells.size());
    result.missedCells = std::move(filled.missedCells);
    return result;
}

} // namespace

QString replaceWordTableCellText(const QString &cellXml, const QString &text)
{
    const CellRewrite<QStringView> rewrite = rewriteCell(QStringView(cellXml), text);
    QString out;
    out.reserve(rewrite.size());
    rewrite.appendTo(out);
    return out;
}

FormPrintXmlFillResult applyFormPrintFillsToDocumentXmlDetailed(const QString &xml,
                                                                const QList<FormPrintWordFill> &fills)
{
    return fillResult<FormPrintXmlFillResult>(fillDocumentXml(QStringView(xml), fills));
}

FormPrintXmlFillBytesResult applyFormPrintFillsToDocumentXmlUtf8(const QByteArray &xml,
                                                                 const QList<FormPrintWordFill> &fills)
{
    return fillResult<FormPrintXmlFillBytesResult>(fillDocumentXml(QByteArrayView(xml), fills));
}

int countWordTables(const QString &xml)
{
    const QList<XmlTagRange> tables = findXmlTagRanges(xml, QStringLiteral("tbl"));
    int count = 0;
    qsizetype coveredTo = -1;
    for (const XmlTagRange &r : tables) {
        if (r.start >= coveredTo) {
            ++count;
            coveredTo = r.end;
        }
    }
    return count;
}

std::optional<QString> readWordTableCellText(const QString &xml, int t)
{
    const Scan located = scanWordTags(QStringView(xml), true);
    const auto it = located.cells.constFind(cellKey(t, 1, 2));
    if (it == located.cells.constEnd())
        return std::nullopt;
    return collectWordText(xml.mid(it->start, it->end - it->start));
}

QString collectWordText(const QString &fragment)
{
    static const QRegularExpression run(QStringLiteral("<w:t\\b[^>]*>([\\s\\S]*?)</w:t>"));
    QString out;
    auto it = run.globalMatch(fragment);
    while (it.hasNext())
        out += unescape(it.next().captured(1));
    return out;
}

QString wordParagraphXml(const QString &text)
{
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + escapeWordXml(text)
           + QStringLiteral("</w:t></w:r></w:p>");
}

QString wordTwoColumnTableXml(const QList<std::pair<QString, QString>> &rows)
{
    QString out = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
                                 "<w:tblGrid><w:gridCol w:w=\"5000\"/><w:gridCol w:w=\"5000\"/></w:tblGrid>");
    for (const auto &[label, value] : rows) {
        out += QStringLiteral("<w:tr><w:tc>") + wordParagraphXml(label) + QStringLiteral("</w:tc><w:tc>")
               + wordParagraphXml(value) + QStringLiteral("</w:tc></w:tr>");
    }
    out += QStringLiteral("</w:tbl>");
    return out;
}

QString insertXmlAfterBodyOpen(const QString &xml, const QString &fragment)
{
    static const QRegularExpression bodyOpen(QStringLiteral("<w:body\\b[^>]*>"));
    const auto m = bodyOpen.match(xml);
    if (!m.hasMatch())
        return xml;
    QString out = xml;
    out.insert(m.capturedEnd(0), fragment);
    return out;
}

QString insertXmlBeforeBodyClose(const QString &xml, const QString &fragment)
{
    const qsizetype close = xml.lastIndexOf(QStringLiteral("</w:body>"));
    if (close < 0)
        return xml;
    qsizetype at = close;
    const qsizetype sect = xml.lastIndexOf(QStringLiteral("<w:sectPr"), close);
    if (sect > 0 && sect < close)
        at = sect;
    QString out = xml;
    out.insert(at, fragment);
    return out;
}
