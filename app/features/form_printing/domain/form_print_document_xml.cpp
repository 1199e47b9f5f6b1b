#include "features/form_printing/domain/form_print_document_xml.h"

#include "core/utils/app_error.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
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

bool endsName(QChar ch)
{
    return ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char(' ')
           || ch == QLatin1Char('/') || ch == QLatin1Char('>');
}

// The first "<…" tag text at or after from: every tag searched for starts
// with "<", and a search for one character is far quicker than one for a
// string (cells are mostly run properties and blanks).
qsizetype findTag(QStringView text, QStringView tag, qsizetype from = 0)
{
    const QChar lt = tag.front();
    const qsizetype last = text.size() - tag.size();
    for (qsizetype at = text.indexOf(lt, from); at >= 0 && at <= last; at = text.indexOf(lt, at + 1))
        if (text.mid(at, tag.size()) == tag)
            return at;
    return -1;
}

// Which of "w:tbl", "w:tr", "w:tc" the text after "<" (or after "</")
// begins with, and its length; -1 for any other name.
int wordTagKind(QStringView rest, qsizetype &length)
{
    if (rest.size() < 4 || rest[0] != QLatin1Char('w') || rest[1] != QLatin1Char(':') || rest[2] != QLatin1Char('t'))
        return -1;
    const QChar third = rest[3];
    if (third == QLatin1Char('r')) {
        length = 4;
        return Tr;
    }
    if (third == QLatin1Char('c')) {
        length = 4;
        return Tc;
    }
    if (third == QLatin1Char('b') && rest.size() >= 5 && rest[4] == QLatin1Char('l')) {
        length = 5;
        return Tbl;
    }
    return -1;
}

Scan scanWordTags(QStringView xml, bool locateCells)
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
    while ((pos = xml.indexOf(QLatin1Char('<'), pos)) >= 0) {
        if (pos + 1 >= n)
            break;
        const QStringView rest = xml.mid(pos + 1);
        if (rest.front() == QLatin1Char('/')) {
            qsizetype length = 0;
            const int kind = wordTagKind(rest.mid(1), length);
            if (kind < 0 || rest.size() <= 1 + length || rest[1 + length] != QLatin1Char('>')) {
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
        const qsizetype gt = xml.indexOf(QLatin1Char('>'), pos);
        if (gt < 0)
            break;
        const bool empty = xml.at(gt - 1) == QLatin1Char('/');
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

struct Replacement {
    qsizetype start;
    qsizetype end;
    QString text;
    int t, r, c;
    QString value;
};

QString spliceXmlRanges(const QString &xml, QList<Replacement> &accepted)
{
    std::sort(accepted.begin(), accepted.end(),
              [](const Replacement &a, const Replacement &b) { return a.start < b.start; });
    QString out;
    qsizetype total = xml.size();
    for (const auto &r : accepted)
        total += r.text.size() - (r.end - r.start);
    out.reserve(std::max<qsizetype>(total, 0));
    qsizetype pos = 0;
    for (const Replacement &r : accepted) {
        if (r.start < pos)
            continue;
        out.append(QStringView(xml).mid(pos, r.start - pos));
        out.append(r.text);
        pos = r.end;
    }
    out.append(QStringView(xml).mid(pos));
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
    const Scan scan = scanWordTags(xml, false);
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

// The first cell-properties element: "<w:tcPr" up to the first "</w:tcPr>"
// after it, or a self-closed "<w:tcPr …/>".
QStringView firstCellProperties(QStringView content)
{
    static const QString open = QStringLiteral("<w:tcPr");
    static const QString close = QStringLiteral("</w:tcPr>");
    qsizetype from = 0;
    while (true) {
        const qsizetype at = findTag(content, open, from);
        if (at < 0)
            return {};
        const qsizetype end = findTag(content, close, at);
        if (end >= 0)
            return content.mid(at, end + close.size() - at);
        const qsizetype after = at + open.size();
        if (after >= content.size() || !isWordChar(content.at(after))) {
            const qsizetype gt = content.indexOf(QLatin1Char('>'), after);
            if (gt > at && content.at(gt - 1) == QLatin1Char('/'))
                return content.mid(at, gt + 1 - at);
        }
        from = after;
    }
}

// The first run-properties element "<w:rPr" … "</w:rPr>".
QStringView firstRunProperties(QStringView content)
{
    static const QString open = QStringLiteral("<w:rPr");
    static const QString close = QStringLiteral("</w:rPr>");
    const qsizetype at = findTag(content, open);
    if (at < 0)
        return {};
    const qsizetype end = findTag(content, close, at);
    if (end < 0)
        return {};
    return content.mid(at, end + close.size() - at);
}

QString replaceCellText(QStringView cellXml, const QString &text)
{
    static const QString cellClose = QStringLiteral("</w:tc>");
    const qsizetype openEnd = cellXml.indexOf(QLatin1Char('>'));
    // A located cell ends with its closing tag.
    const qsizetype closeAt =
        cellXml.endsWith(cellClose) ? cellXml.size() - cellClose.size() : cellXml.lastIndexOf(cellClose);
    if (openEnd < 0 || closeAt < 0 || closeAt < openEnd + 1)
        return cellXml.toString();
    const QStringView content = cellXml.mid(openEnd + 1, closeAt - openEnd - 1);
    const QStringView cellProps = firstCellProperties(content);
    QStringView runProps = firstRunProperties(content);
    if (findTag(runProps, u"<w:p") >= 0 || findTag(runProps, u"<w:tbl") >= 0 || findTag(runProps, u"<w:tc") >= 0)
        runProps = {};
    const QString escaped = escapeWordXml(text);
    QString out;
    out.reserve(openEnd + 1 + cellProps.size() + runProps.size() + escaped.size() + 80);
    out.append(cellXml.left(openEnd + 1));
    out.append(cellProps);
    out.append(QStringLiteral("<w:p><w:r>"));
    out.append(runProps);
    out.append(QStringLiteral("<w:t xml:space=\"preserve\">"));
    out.append(escaped);
    out.append(QStringLiteral("</w:t></w:r></w:p></w:tc>"));
    return out;
}

} // namespace

QString replaceWordTableCellText(const QString &cellXml, const QString &text)
{
    return replaceCellText(cellXml, text);
}

FormPrintXmlFillResult applyFormPrintFillsToDocumentXmlDetailed(const QString &xml,
                                                                const QList<FormPrintWordFill> &fills)
{
    FormPrintXmlFillResult result;
    if (fills.isEmpty()) {
        result.xml = xml;
        result.wordTables = int(findXmlTagRanges(xml, QStringLiteral("tbl")).size());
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

    QList<Replacement> candidates;
    candidates.reserve(order.size());
    for (const auto &[t, r, c] : order) {
        const QString value = values.value(cellKey(t, r, c));
        const auto it = located.cells.constFind(cellKey(t, r, c));
        if (it == located.cells.constEnd()) {
            result.missedCells.append({t, r, c, QStringLiteral("нет ячейки"), shortenForDisplay(value)});
            continue;
        }
        if (it->end - it->start > kMaxCellLength) {
            result.missedCells.append({t, r, c, QStringLiteral("слишком большая"), shortenForDisplay(value)});
            continue;
        }
        candidates.append({it->start, it->end,
                           replaceCellText(QStringView(xml).mid(it->start, it->end - it->start), value), t, r, c,
                           value});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Replacement &a, const Replacement &b) {
        const qsizetype la = a.end - a.start;
        const qsizetype lb = b.end - b.start;
        if (la != lb)
            return la < lb;
        return a.start < b.start;
    });
    // Accepted ones do not overlap, so ordered by start they are found by a
    // binary search instead of a scan over all of them.
    QMap<qsizetype, qsizetype> acceptedSpans; // start -> end
    QList<Replacement> accepted;
    for (Replacement &rep : candidates) {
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
    if (result.xml.lastIndexOf(QStringLiteral("</w:document>")) < 0)
        throw AppError(QStringLiteral("После заполнения шаблон печати повреждён (нет закрытия document)."),
                       AppError::Kind::InvalidArgument);
    std::stable_sort(result.missedCells.begin(), result.missedCells.end(),
                     [](const FormPrintMissedCell &a, const FormPrintMissedCell &b) {
                         return std::tie(a.table, a.row, a.column) < std::tie(b.table, b.row, b.column);
                     });
    result.missed = int(result.missedCells.size());
    return result;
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
    const Scan located = scanWordTags(xml, true);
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
