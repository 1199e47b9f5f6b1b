#include "features/form_printing/domain/form_print_document_xml.h"

#include "core/utils/app_error.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>

namespace {

constexpr qsizetype kMaxCellLength = 200000;

bool isTagEnd(QChar ch)
{
    return ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char(' ')
           || ch == QLatin1Char('/') || ch == QLatin1Char('>');
}

// The next "<w:<tag>" at or after `from` that is the element itself, not a
// longer name such as "<w:tblPr".
qsizetype indexOfOpenTag(const QString &xml, const QString &open, qsizetype from)
{
    qsizetype at = from;
    while (true) {
        at = xml.indexOf(open, at);
        if (at < 0)
            return -1;
        const qsizetype after = at + open.size();
        if (after < xml.size() && isTagEnd(xml.at(after)))
            return at;
        at = after;
    }
}

// End (just after the closing text) of the element whose opening tag ends at
// `from`, counting nested elements of the same kind; -1 when it never closes.
qsizetype findMatchingClose(const QString &xml, const QString &open, const QString &close, qsizetype from)
{
    int depth = 1;
    qsizetype pos = from;
    while (true) {
        const qsizetype nextOpen = indexOfOpenTag(xml, open, pos);
        const qsizetype nextClose = xml.indexOf(close, pos);
        if (nextClose < 0)
            return -1;
        if (nextOpen < 0 || nextClose < nextOpen) {
            --depth;
            if (depth == 0)
                return nextClose + close.size();
            pos = nextClose + close.size();
            continue;
        }
        const qsizetype gt = xml.indexOf(QLatin1Char('>'), nextOpen);
        if (gt < 0)
            return -1;
        if (xml.at(gt - 1) != QLatin1Char('/'))
            ++depth;
        pos = gt + 1;
    }
}

struct Located {
    QHash<quint64, XmlTagRange> cells; // key t,r,c packed
    int allTables = 0;
};

quint64 cellKey(int t, int r, int c)
{
    return (quint64(quint32(t)) << 42) ^ (quint64(quint32(r)) << 21) ^ quint64(quint32(c));
}

// Top-level tables, their own rows and the rows' own cells: elements inside
// a nested table belong to that table, which cannot be addressed.
Located locateWordTableCells(const QString &xml)
{
    enum Kind { Tbl = 0, Tr = 1, Tc = 2 };
    struct Item {
        XmlTagRange range;
        Kind kind;
    };
    const QList<XmlTagRange> tbl = findXmlTagRanges(xml, QStringLiteral("tbl"));
    const QList<XmlTagRange> tr = findXmlTagRanges(xml, QStringLiteral("tr"));
    const QList<XmlTagRange> tc = findXmlTagRanges(xml, QStringLiteral("tc"));
    QList<Item> items;
    items.reserve(tbl.size() + tr.size() + tc.size());
    for (const auto &r : tbl)
        items.append({r, Tbl});
    for (const auto &r : tr)
        items.append({r, Tr});
    for (const auto &r : tc)
        items.append({r, Tc});
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        if (a.range.start != b.range.start)
            return a.range.start < b.range.start;
        return a.range.end > b.range.end;
    });

    Located out;
    out.allTables = int(tbl.size());
    struct Open {
        XmlTagRange range;
        Kind kind;
        int number;     // table number (top-level) or row number
        bool ownedRow;  // a row of a top-level table, not of a nested one
        int tableNo;    // for a row: its top-level table number
        int cellCount;  // for an owned row: cells so far
        int rowCount;   // for a top-level table: rows so far
        bool topLevel;
    };
    QList<Open> stack;
    int topTables = 0;
    const auto strictlyInside = [](const XmlTagRange &inner, const XmlTagRange &outer) {
        return outer.start < inner.start && inner.end < outer.end;
    };
    for (const Item &item : items) {
        while (!stack.isEmpty() && !strictlyInside(item.range, stack.back().range))
            stack.removeLast();
        // The innermost enclosing table and row.
        int tblAt = -1;
        int trAt = -1;
        for (qsizetype i = stack.size() - 1; i >= 0; --i) {
            if (stack[i].kind == Tbl && tblAt < 0) {
                tblAt = int(i);
                break;
            }
            if (stack[i].kind == Tr && trAt < 0)
                trAt = int(i);
        }
        Open open{item.range, item.kind, 0, false, 0, 0, 0, false};
        if (item.kind == Tbl) {
            if (tblAt < 0) {
                open.topLevel = true;
                open.number = ++topTables;
            }
        } else if (item.kind == Tr) {
            if (tblAt >= 0 && stack[tblAt].topLevel) {
                open.ownedRow = true;
                open.tableNo = stack[tblAt].number;
                open.number = ++stack[tblAt].rowCount;
            }
        } else if (item.kind == Tc) {
            if (tblAt >= 0 && stack[tblAt].topLevel && trAt > tblAt && stack[trAt].ownedRow) {
                Open &row = stack[trAt];
                const int c = ++row.cellCount;
                out.cells.insert(cellKey(row.tableNo, row.number, c), item.range);
            }
        }
        stack.append(open);
    }
    return out;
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
    const QString open = QStringLiteral("<w:") + tag;
    const QString close = QStringLiteral("</w:") + tag + QLatin1Char('>');
    QList<XmlTagRange> out;
    qsizetype pos = 0;
    while (true) {
        const qsizetype start = indexOfOpenTag(xml, open, pos);
        if (start < 0)
            break;
        const qsizetype gt = xml.indexOf(QLatin1Char('>'), start);
        if (gt < 0)
            break;
        qsizetype end;
        if (xml.at(gt - 1) == QLatin1Char('/')) {
            end = gt + 1;
        } else {
            end = findMatchingClose(xml, open, close, gt + 1);
            if (end < 0)
                break;
        }
        out.append({start, end});
        pos = start + 1;
    }
    return out;
}

QString escapeWordXml(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

QString replaceWordTableCellText(const QString &cellXml, const QString &text)
{
    const qsizetype openEnd = cellXml.indexOf(QLatin1Char('>'));
    const qsizetype closeAt = cellXml.lastIndexOf(QStringLiteral("</w:tc>"));
    if (openEnd < 0 || closeAt < 0 || closeAt < openEnd + 1)
        return cellXml;
    const QString openTag = cellXml.left(openEnd + 1);
    const QString content = cellXml.mid(openEnd + 1, closeAt - openEnd - 1);
    static const QRegularExpression tcPr(QStringLiteral("<w:tcPr[\\s\\S]*?</w:tcPr>|<w:tcPr\\b[^>]*/>"));
    static const QRegularExpression rPr(QStringLiteral("<w:rPr[\\s\\S]*?</w:rPr>"));
    const auto tcm = tcPr.match(content);
    const QString cellProps = tcm.hasMatch() ? tcm.captured(0) : QString();
    QString runProps;
    if (const auto rm = rPr.match(content); rm.hasMatch()) {
        runProps = rm.captured(0);
        if (runProps.contains(QStringLiteral("<w:p")) || runProps.contains(QStringLiteral("<w:tbl"))
            || runProps.contains(QStringLiteral("<w:tc")))
            runProps.clear();
    }
    return openTag + cellProps + QStringLiteral("<w:p><w:r>") + runProps
           + QStringLiteral("<w:t xml:space=\"preserve\">") + escapeWordXml(text)
           + QStringLiteral("</w:t></w:r></w:p></w:tc>");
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
    const Located located = locateWordTableCells(xml);
    result.wordTables = located.allTables;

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
                           replaceWordTableCellText(xml.mid(it->start, it->end - it->start), value), t, r, c,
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
    if (!result.xml.contains(QStringLiteral("</w:document>")))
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
    const Located located = locateWordTableCells(xml);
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
