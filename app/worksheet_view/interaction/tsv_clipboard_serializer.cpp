/*
 * Turns a range of the sheet into tab-separated text and parses such text back into cell values.
 * Writing walks each coordinate when the area is within the dense limit and otherwise starts from
 * the occupied cells; both ways build their fields through cellText and quoteField. Reading first
 * splits the text into raw fields and then parses each of them. Nothing is kept between calls.
 */
#include "worksheet_view/interaction/tsv_clipboard_serializer.h"

#include <QMap>

namespace worksheet {

QString TsvClipboardSerializer::quoteField(const QString &field)
{
    bool needs = false;
    for (QChar c : field)
        if (c == u'\t' || c == u'"' || c == u'\n' || c == u'\r') {
            needs = true;
            break;
        }
    if (!needs)
        return field;
    QString quoted = field;
    // Inner quotes are doubled before the outer pair is added, which would otherwise be doubled
    // too.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Quoting comes after formatting, so a tab or quote that the format itself puts in is covered as
// well.
QString TsvClipboardSerializer::cellText(const SparseWorksheetData &data, CellCoordinate cell, const CellValue &value)
{
    const std::optional<CellFormat> format = data.getFormat(cell);
    return quoteField(format ? format->format(value) : value.displayValue());
}

QString TsvClipboardSerializer::serializeDense(const CellRange &range, const SparseWorksheetData &data) const
{
    QString text;
    for (int row = range.startRow; row <= range.endRow; ++row) {
        if (row > range.startRow)
            text += u'\n';
        for (int column = range.startColumn; column <= range.endColumn; ++column) {
            if (column > range.startColumn)
                text += u'\t';
            const CellCoordinate cell(row, column);
            if (const CellValue *value = data.valueAt(cell))
                text += cellText(data, cell, *value);
        }
    }
    return text;
}

QString TsvClipboardSerializer::serialize(const CellRange &range, const SparseWorksheetData &data) const
{
    if (range.cellCount() <= kDenseLimit)
        return serializeDense(range, data);
    const auto cells = data.getCellsInRange(range);
    if (cells.empty())
        return QString();
    CellRange occupied = CellRange::single(cells.front().first);
    for (const auto &entry : cells)
        occupied = occupied.expand(entry.first);
    // A huge selection may hold its data in a small box; that box alone is then written, without
    // the empty rows and columns around it.
    if (occupied.cellCount() <= kDenseLimit)
        return serializeDense(occupied, data);
    // The sorted maps give ascending rows and columns whatever order the cells arrive in.
    QMap<int, QMap<int, QString>> rows;
    for (const auto &[cell, value] : cells)
        rows[cell.row][cell.column] = cellText(data, cell, value);
    QStringList lines;
    for (auto row = rows.cbegin(); row != rows.cend(); ++row)
        lines.append(QStringList(row.value().values()).join(u'\t'));
    return lines.join(u'\n');
}

QList<QStringList> TsvClipboardSerializer::splitFields(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool fieldStart = true;
    while (i < n) {
        const QChar c = text[i];
        // A quote opens a quoted field only as the field's first character; in ab"c it is plain
        // text.
        if (fieldStart && c == u'"') {
            // A quoted field runs to the quote that is not doubled.
            qsizetype j = i + 1;
            QString value;
            bool closed = false;
            while (j < n) {
                if (text[j] == u'"') {
                    if (j + 1 < n && text[j + 1] == u'"') {
                        value += u'"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += text[j++];
            }
            // The closing quote must be followed by a separator or the end. Otherwise, as in "a"b,
            // i has not moved and the field is read again as plain text, quotes included.
            if (closed && (j == n || text[j] == u'\t' || text[j] == u'\n' || text[j] == u'\r')) {
                field = value;
                i = j;
                // Leaves i on the separator for the next pass to end the field. At the end of the
                // text the false flag makes the code after the loop add the field, even an empty
                // "".
                fieldStart = false;
                continue;
            }
            // Not a well-formed quoted field: the quote is plain text.
        }
        fieldStart = false;
        if (c == u'\t') {
            row.append(field);
            field.clear();
            fieldStart = true;
        } else if (c == u'\n' || (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')) {
            // Steps over the carriage return so that the pair counts as one break; outside quotes,
            // a lone one stays in the field.
            if (c == u'\r')
                ++i;
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            fieldStart = true;
        } else {
            field += c;
        }
        ++i;
    }
    // A text that ends with its line break has no empty row after it.
    if (!fieldStart || !row.isEmpty() || rows.isEmpty()) {
        // A text ending in a tab gets here through the non-empty row, so its empty last field is
        // kept.
        row.append(field);
        rows.append(row);
    }
    return rows;
}

QList<TsvClipboardSerializer::Row> TsvClipboardSerializer::deserialize(const QString &text) const
{
    QList<Row> rows;
    // splitFields would give one row with one empty field here, so empty text is answered before
    // it.
    if (text.isEmpty())
        return rows;
    for (const QStringList &fields : splitFields(text)) {
        Row row;
        for (const QString &field : fields)
            row.append(CellValue::parse(field, false));
        rows.append(row);
    }
    return rows;
}

} // namespace worksheet
