/*
 * Turns mapping text into lines, then joins those lines with report tables to produce texts
 * addressed to Word cells. Both builders index the tables under several spellings of their names,
 * resolve each line through that index and append fills in line order. One builder places stored
 * figures, the other places address labels cut to the table's extent. A malformed line stops
 * parsing with an exception, whereas a line whose table cannot be resolved is passed over silently
 * by the builders.
 */
#include "features/form_printing/domain/form_print_mapping.h"

#include "core/utils/app_error.h"
#include "core/utils/number_text.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// An opening mark may pair with a different closing one. The pattern in takeNumber spells out the
// same set, so the two have to change together.
const QString kQuotes = QStringLiteral("\"'\u201C\u201D\u2018\u2019");

AppError formatError(const QString &tag)
{
    return AppError(QStringLiteral("Некорректный формат строки макета печати (%1)").arg(tag),
                    AppError::Kind::InvalidArgument);
}

// Surrounding spaces are accepted. Empty text, fractions and numbers beyond the int range give
// nullopt, so a bad field cannot pass for a zero.
std::optional<int> parseInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Reads the next comma-terminated number from `rest`. A number written
// straight before a quoted table name (no comma between) is accepted: the
// quote and what follows are put back as the start of the next field.
int takeNumber(QString &rest, const QString &tag)
{
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0)
        throw formatError(tag);
    const QString field = rest.left(comma);
    if (const auto v = parseInt(field)) {
        rest = rest.mid(comma + 1);
        return *v;
    }
    // Handles a missing comma before a quoted name: from 2"T1",1,1 the field is 2"T1", which
    // splits into the number 2 and the text "T1".
    static const QRegularExpression digitsThenQuote(
        QStringLiteral("^\\s*(-?\\d+)\\s*([\"'\u201C\u201D\u2018\u2019].*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = digitsThenQuote.match(field);
    if (!m.hasMatch())
        throw formatError(tag);
    // The pattern accepts a digit run of any length, so the conversion can still fail on a number
    // too large for int.
    const auto v = parseInt(m.captured(1));
    if (!v)
        throw formatError(tag);
    // The comma cut off with the field is put back, so in the example the rest becomes "T1",1,1
    // and the next takeText finds its terminator.
    rest = m.captured(2) + QLatin1Char(',') + rest.mid(comma + 1);
    return *v;
}

// The field ends at the first comma, inside quotes or not, and is returned untrimmed; spaces and
// quotes are dealt with later, when names are compared.
QString takeText(QString &rest, const QString &tag)
{
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0)
        throw formatError(tag);
    const QString field = rest.left(comma);
    rest = rest.mid(comma + 1);
    return field;
}

// Each take call removes its field from the front of rest, so the order of the calls is the file
// format itself. Columns come before rows on both sides: wsc then wsr, msc then msr, mec then mer.
FormPrintMappingLine parseLine(const QString &line)
{
    QString rest = line;
    FormPrintMappingLine out;
    out.wtn = takeNumber(rest, QStringLiteral("wtn"));
    out.wsc = takeNumber(rest, QStringLiteral("wsc"));
    out.wsr = takeNumber(rest, QStringLiteral("wsr"));
    out.mtn = takeText(rest, QStringLiteral("mtn"));
    out.msc = takeNumber(rest, QStringLiteral("msc"));
    out.msr = takeNumber(rest, QStringLiteral("msr"));
    out.mec = takeNumber(rest, QStringLiteral("mec"));
    // The last number has no comma after it, so the whole remainder must parse as one integer; a
    // ninth field or a trailing comma is therefore an error.
    const auto mer = parseInt(rest);
    if (!mer)
        throw formatError(QStringLiteral("mer"));
    out.mer = *mer;
    return out;
}

bool isWrapped(const QString &s, QChar open, QChar close)
{
    // The size test has to come first, because front() and back() need a non-empty string.
    return s.size() >= 2 && s.front() == open && s.back() == close;
}

} // namespace

QString FormPrintMappingLine::normalizedTableName() const
{
    return normalizeFormPrintTableName(mtn);
}

QList<FormPrintMappingLine> parseFormPrintMapping(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QList<FormPrintMappingLine> out;
    for (const QString &raw : text.split(lineBreak)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        try {
            out.append(parseLine(line));
        } catch (const AppError &e) {
            // Rethrown to add the offending line to the message. One bad line discards the lines
            // already parsed.
            throw AppError(QStringLiteral("%1: «%2»").arg(e.message(), line), AppError::Kind::InvalidArgument);
        }
    }
    return out;
}

// Removes one outer pair of quotes at most; a lone quote mark is too short to be a pair and stays.
QString stripFormPrintMappingQuotes(const QString &name)
{
    const QString t = name.trimmed();
    if (t.size() >= 2 && kQuotes.contains(t.front()) && kQuotes.contains(t.back()))
        return t.mid(1, t.size() - 2).trimmed();
    return t;
}

// Peels nested brackets of both kinds until none wrap the text, trimming at each level: [ (T1) ]
// becomes T1.
QString peelFormPrintTableNameCore(const QString &name)
{
    QString t = name.trimmed();
    while (isWrapped(t, QLatin1Char('('), QLatin1Char(')')) || isWrapped(t, QLatin1Char('['), QLatin1Char(']')))
        t = t.mid(1, t.size() - 2).trimmed();
    return t;
}

// Quotes go first because they hide the brackets: "(t1)" becomes (t1), then t1, then T1. Quotes
// found inside brackets are kept.
QString normalizeFormPrintTableName(const QString &name)
{
    return peelFormPrintTableNameCore(stripFormPrintMappingQuotes(name)).toUpper();
}

// Keys run from the most literal spelling to the loosest, and mappedTable relies on that order.
// The name "[t1]" with its quotes gives "[T1]", [T1], T1 and (T1). Repeats are possible for plain
// names and do no harm in a hash; a blank name gives no keys.
QStringList formPrintTableNameLookupKeys(const QString &name)
{
    QStringList keys;
    const QString first = name.trimmed().toUpper();
    if (first.isEmpty())
        return keys;
    keys.append(first);
    const QString stripped = stripFormPrintMappingQuotes(name).toUpper();
    if (!stripped.isEmpty())
        keys.append(stripped);
    // A name that is nothing but a pair of quotes strips to empty, so the unstripped form is used
    // to keep a usable key.
    const QString core = peelFormPrintTableNameCore(stripped.isEmpty() ? first : stripped).toUpper();
    if (!core.isEmpty()) {
        keys.append(core);
        keys.append(QStringLiteral("(%1)").arg(core));
    }
    return keys;
}

QString formPrintValueText(double value, bool floatType)
{
    // Values this close to zero get a literal zero, so a tiny negative remainder cannot bring a
    // minus sign with it.
    if (std::fabs(value) < 1e-12)
        return floatType ? QStringLiteral("0,00") : QStringLiteral("0");
    if (floatType)
        return numtext::fixedDecimals(value, 2).replace(QLatin1Char('.'), QLatin1Char(','));
    return numtext::fixedDecimals(value, 0);
}

namespace {

using TableLookup = QHash<QString, const FormPrintTableMeta *>;

// The stored pointers refer to elements of the given list, which must stay alive and unmodified
// while the lookup is used. When two tables share a key, the later one in the list takes it.
TableLookup tableLookup(const QList<FormPrintTableMeta> &tables)
{
    TableLookup lookup;
    for (const FormPrintTableMeta &table : tables)
        for (const QString &key : formPrintTableNameLookupKeys(table.tableName))
            lookup.insert(key, &table);
    return lookup;
}

// The first key that hits wins, so an exact spelling beats a match found only after peeling quotes
// or brackets.
const FormPrintTableMeta *mappedTable(const TableLookup &lookup, const FormPrintMappingLine &line)
{
    for (const QString &key : formPrintTableNameLookupKeys(line.mtn))
        if (const auto it = lookup.constFind(key); it != lookup.constEnd())
            return *it;
    return lookup.value(line.normalizedTableName(), nullptr);
}

} // namespace

QList<FormPrintWordFill> buildDraftFormPrintFills(const QMap<qint64, QList<FormPrintCellRecord>> &cellsByTableId,
                                                  const QList<FormPrintMappingLine> &mappingLines,
                                                  const QList<FormPrintTableMeta> &tables)
{
    const TableLookup lookup = tableLookup(tables);
    QList<FormPrintWordFill> fills;
    for (const FormPrintMappingLine &line : mappingLines) {
        const FormPrintTableMeta *table = mappedTable(lookup, line);
        if (!table)
            continue;
        const auto cellsIt = cellsByTableId.constFind(table->tableId);
        if (cellsIt == cellsByTableId.constEnd())
            continue;
        // Mapping numbers are shifted to the numbering of the stored cells. With fixedRows 3, msr
        // 1 and mer 2, the cells of rows 5 to 6 are taken; with wsr 4 they land in Word rows 4 and
        // 5.
        const qint64 rowFrom = table->fixedRows + line.msr + 1;
        const qint64 rowTo = table->fixedRows + line.mer + 1;
        const qint64 colFrom = line.msc + 1;
        const qint64 colTo = line.mec + 1;
        bool havePrevious = false;
        qint64 prevRow = 0;
        qint64 prevCol = 0;
        for (const FormPrintCellRecord &cell : *cellsIt) {
            if (cell.row < rowFrom || cell.row > rowTo || cell.column < colFrom || cell.column > colTo)
                continue;
            // Of consecutive cells with the same address the first one counts. Only the last
            // accepted cell is remembered, so this depends on equal addresses following each other
            // in the list.
            if (havePrevious && cell.row == prevRow && cell.column == prevCol)
                continue;
            havePrevious = true;
            prevRow = cell.row;
            prevCol = cell.column;
            const qint64 r = line.wsr + (cell.row - rowFrom);
            const qint64 c = line.wsc + (cell.column - colFrom);
            // Word addresses start at 1, so a block that begins at zero or below loses only the
            // part outside the table.
            if (r < 1 || c < 1)
                continue;
            fills.append({line.wtn, int(r), int(c), formPrintValueText(cell.value, table->floatType)});
        }
    }
    return fills;
}

QList<FormPrintWordFill> buildDebugFormPrintFills(const QList<FormPrintMappingLine> &mappingLines,
                                                  const QList<FormPrintTableMeta> &tables,
                                                  const QHash<qint64, FormPrintTableExtent> &extentsByTableId)
{
    const TableLookup lookup = tableLookup(tables);
    QList<FormPrintWordFill> fills;
    for (const FormPrintMappingLine &line : mappingLines) {
        const FormPrintTableMeta *table = mappedTable(lookup, line);
        if (!table)
            continue;
        const auto extent = extentsByTableId.constFind(table->tableId);
        if (extent == extentsByTableId.constEnd())
            continue;
        // Model row j is grid row fixedRows + j, model column k grid column k:
        // only positions of the table's grid are labelled.
        const int firstRow = std::max(line.msr, 1 - extent->fixedRows);
        // With fixedRows 3 and totalRows 10 the last model row is 7, so a line asking for rows 1
        // to 50 is cut to 1 to 7. A block wholly outside the grid gives an empty range and no
        // labels.
        const int lastRow = std::min(line.mer, extent->totalRows - extent->fixedRows);
        const int firstColumn = std::max(line.msc, 1);
        const int lastColumn = std::min(line.mec, extent->totalColumns);
        for (int j = firstRow; j <= lastRow; ++j) {
            for (int k = firstColumn; k <= lastColumn; ++k) {
                // The border is that of the cut block, so its edges are labelled in full. Inside,
                // only even sums remain: in a block of rows and columns 1 to 4, (2,2) and (3,3)
                // get labels, (2,3) and (3,2) do not.
                const bool border = j == firstRow || j == lastRow || k == firstColumn || k == lastColumn;
                if (!border && (j + k) % 2 != 0)
                    continue;
                // The offset is measured from the line's own msr, not from firstRow, so cutting
                // the block does not shift the labels. With msr -5, firstRow -2 and wsr 1 the
                // first label goes to Word row 4.
                const int r = line.wsr + (j - line.msr);
                const int c = line.wsc + (k - line.msc);
                if (r < 1 || c < 1)
                    continue;
                fills.append({line.wtn, r, c,
                              QStringLiteral("%1(%2) стр:%3 гр:%4").arg(line.mtn).arg(line.wtn).arg(j).arg(k)});
            }
        }
    }
    return fills;
}
