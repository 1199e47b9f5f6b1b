/*
 * Writes a tree of methodologies to sectioned text and reads it back. Nodes are referred to by
 * their position in the list, with node 0 implied and not listed, so the reader must take the tree
 * first to know which numbers are valid in the other sections. Each record takes one line, which
 * is why line breaks inside titles and formulas are swapped for control characters. Missing or
 * misordered sections are thrown as an error, whereas a malformed line inside a section is skipped
 * and reading goes on.
 */
#include "features/indicators/domain/methodology_file_codec.h"

#include "core/utils/app_error.h"
#include "features/indicators/data/indicator_axis_bounds.h"

#include <algorithm>
#include <limits>

namespace MethodologyFileCodec {

namespace {

const QString kTree = QStringLiteral("[Tree]");
const QString kColumns = QStringLiteral("[Columns]");
const QString kRows = QStringLiteral("[Rows]");
const QString kFormulas = QStringLiteral("[Formulas]");
const QString kCrLf = QStringLiteral("\r\n");

// The two breaks get different substitutes, so a "\r\n" inside a title comes back as the same
// pair. Without this the line splitter would cut the record in two.
QString escapeBreaks(QString text)
{
    text.replace(QLatin1Char('\r'), QChar(0x02));
    text.replace(QLatin1Char('\n'), QChar(0x01));
    return text;
}

QString unescapeBreaks(QString text)
{
    text.replace(QChar(0x01), QLatin1Char('\n'));
    text.replace(QChar(0x02), QLatin1Char('\r'));
    return text;
}

QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// Splits "<node>,<rest>"; none when there is no comma or it comes first.
std::optional<std::pair<QString, QString>> splitAtComma(const QString &line)
{
    // Only the first comma separates: "2,Title, part" gives "2" and "Title, part".
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma <= 0)
        return std::nullopt;
    return std::make_pair(line.left(comma), line.mid(comma + 1));
}

// Accepts 0 to nodeCount - 1. The upper check also makes the narrowing to int lossless.
std::optional<int> nodeNumber(const QString &text, int nodeCount)
{
    const auto n = parseInteger(text);
    if (!n || *n < 0 || *n >= nodeCount)
        return std::nullopt;
    return static_cast<int>(*n);
}

} // namespace

// Takes an optional sign and then ASCII digits only, with outer whitespace ignored. Empty text, a
// lone sign, any other character or a number too large gives none.
std::optional<qint64> parseInteger(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-')) {
        negative = t.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (i >= t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Tested before multiplying, so value * 10 + 9 cannot overflow. The bound is slightly
        // strict: 9223372036854775799 is the largest magnitude accepted, and the few qint64 values
        // beyond it are refused.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return negative ? -value : value;
}

// Accepts both "\r\n" and "\n" endings. Trailing spaces, tabs and carriage returns are cut and
// lines left empty are dropped, while leading blanks stay.
QStringList splitLines(const QString &text)
{
    QString unified = text;
    unified.replace(kCrLf, QStringLiteral("\n"));
    QStringList out;
    for (QString line : unified.split(QLatin1Char('\n'))) {
        qsizetype end = line.size();
        while (end > 0) {
            const QChar c = line.at(end - 1);
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
                break;
            --end;
        }
        line.truncate(end);
        if (!line.isEmpty())
            out.append(line);
    }
    return out;
}

QString write(const QList<NodeToWrite> &nodes)
{
    QString out;
    auto line = [&out](const QString &text) { out += text + kCrLf; };
    line(kTree);
    // Starts at 1 because node 0 is implied. For two nodes the section has one line, yet the
    // second node's titles and formulas are still written under number 1.
    for (qsizetype i = 1; i < nodes.size(); ++i)
        line(QString::number(nodes[i].depth) + QLatin1Char(',') + escapeBreaks(nodes[i].title));
    // Columns go before rows because the reader insists on this order of sections.
    for (const IndicatorTitleAxisType type : {IndicatorTitleAxisType::column, IndicatorTitleAxisType::row}) {
        line(type == IndicatorTitleAxisType::column ? kColumns : kRows);
        for (qsizetype n = 0; n < nodes.size(); ++n) {
            QList<IndicatorAxisTitle> titles;
            for (const IndicatorAxisTitle &t : nodes[n].titles)
                if (t.type == type)
                    titles.append(t);
            std::stable_sort(titles.begin(), titles.end(),
                             [](const IndicatorAxisTitle &a, const IndicatorAxisTitle &b) {
                                 return a.axisIndex < b.axisIndex;
                             });
            for (const IndicatorAxisTitle &t : titles)
                line(QString::number(n) + QLatin1Char(',') + QString::number(t.axisIndex) + QLatin1Char('\t')
                     + escapeBreaks(t.title) + QLatin1Char('\t') + QString::number(t.size));
        }
    }
    // The column comes before the row: node 1, column 2, row 5 starts with "1,2", a tab and "5".
    // The reader takes the fields in the same order.
    line(kFormulas);
    for (qsizetype n = 0; n < nodes.size(); ++n)
        for (const IndicatorFormulaCell &c : nodes[n].formulas)
            line(QString::number(n) + QLatin1Char(',') + QString::number(c.column) + QLatin1Char('\t')
                 + QString::number(c.row) + QLatin1Char('\t') + escapeBreaks(c.formula.value_or(QString())));
    return out;
}

Content read(const QString &text)
{
    const QStringList lines = splitLines(text);
    // Finds the first line that equals the marker once outer spaces are removed, or -1.
    auto find = [&lines](const QString &marker) -> qsizetype {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (trimBlanks(lines[i]) == marker)
                return i;
        return -1;
    };
    const qsizetype tree = find(kTree), columns = find(kColumns), rows = find(kRows), formulas = find(kFormulas);
    if (tree < 0 || columns < 0 || rows < 0 || formulas < 0)
        throw AppError(QStringLiteral("В файле нет секций [Tree]/[Columns]/[Rows]/[Formulas]"), AppError::Kind::InvalidArgument);
    if (!(tree < columns && columns < rows && rows < formulas))
        throw AppError(QStringLiteral("Секции файла идут не по порядку: нужны [Tree], [Columns], [Rows], [Formulas]"),
                       AppError::Kind::InvalidArgument);
    // Returns the non-blank lines strictly between two markers; the last section passes the line
    // count as its end.
    auto section = [&lines](qsizetype from, qsizetype to) {
        QStringList out;
        for (qsizetype i = from + 1; i < to; ++i)
            if (!trimBlanks(lines[i]).isEmpty())
                out.append(lines[i]);
        return out;
    };

    Content content;
    for (const QString &line : section(tree, columns)) {
        const auto parts = splitAtComma(line);
        if (!parts)
            continue;
        const auto depth = parseInteger(parts->first);
        if (!depth)
            continue;
        // Clamped while still 64 bits wide, so a depth of 5000000000 becomes 1000000 and does not
        // wrap when narrowed to int.
        content.tree.append({static_cast<int>(std::clamp<qint64>(*depth, -1, 1'000'000)),
                             unescapeBreaks(parts->second)});
    }
    // One more than the tree lines, to count the implied node 0: with 2 lines the valid numbers
    // are 0, 1 and 2.
    const int nodeCount = static_cast<int>(content.tree.size()) + 1;

    auto axisLines = [&](qsizetype from, qsizetype to) {
        QList<AxisLine> out;
        for (const QString &line : section(from, to)) {
            const auto parts = splitAtComma(line);
            if (!parts)
                continue;
            const auto node = nodeNumber(parts->first, nodeCount);
            const QStringList fields = parts->second.split(QLatin1Char('\t'));
            if (!node || fields.size() < 3)
                continue;
            // An index that no write of the store accepts makes the line malformed.
            const auto axisIndex = parseInteger(fields[0]);
            if (!axisIndex || !indicator_axis_bounds::isTitleAxisIndex(*axisIndex))
                continue;
            // An unreadable size falls back to 80 and keeps the title; a bad node or axis index
            // drops the whole line.
            out.append({*node, *axisIndex, unescapeBreaks(fields[1]), parseInteger(fields[2]).value_or(80)});
        }
        return out;
    };
    content.columns = axisLines(columns, rows);
    content.rows = axisLines(rows, formulas);

    for (const QString &line : section(formulas, lines.size())) {
        const auto parts = splitAtComma(line);
        if (!parts)
            continue;
        const auto node = nodeNumber(parts->first, nodeCount);
        QStringList fields = parts->second.split(QLatin1Char('\t'));
        if (!node || fields.size() < 3)
            continue;
        const auto column = parseInteger(fields[0]);
        const auto row = parseInteger(fields[1]);
        if (!column || !row || !indicator_axis_bounds::isFormulaColumn(*column)
            || !indicator_axis_bounds::isFormulaRow(*row))
            continue;
        // A formula may contain tabs, so everything after the second field is joined again: fields
        // "2", "5", "A", "B" give the formula "A", tab, "B".
        const QString formula = unescapeBreaks(fields.mid(2).join(QLatin1Char('\t')));
        content.formulas.append(
            {*node, *column, *row, formula.isEmpty() ? std::nullopt : std::optional<QString>(formula)});
    }
    return content;
}

} // namespace MethodologyFileCodec
