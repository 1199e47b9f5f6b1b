/*
 * Reads a table's title cells from the database and joins those that cover one data row or one
 * grid column into a title chain. The loaders fetch the cells in the order the chain relies on,
 * and the chain builder walks the fixed columns or fixed rows, taking the first covering cell at
 * each. Cells handed to the two FromCells functions must therefore come from the matching loader,
 * called with the same number of fixed columns or rows.
 */
#include "shared/services/formula/table_axis_title_resolver.h"

#include "core/database/local_database.h"

const QString TableAxisTitleResolver::kSeparator = QStringLiteral(" -> ");

namespace {

using TableTitleCell = TableTitleCell;

QList<TableTitleCell> readCells(LocalDatabase &db, const QString &sql, qint64 tableId, int limit)
{
    QList<TableTitleCell> cells;
    for (const SqlRow &row : db.rawQuery(sql, {tableId, limit})) {
        TableTitleCell c;
        c.rowIndex = row.toInt("row_index", 0);
        c.colIndex = row.toInt("col_index", 0);
        // A missing merge end means the cell reaches no further than its own position.
        c.mergeToRow = row.isNull("merge_to_row") ? c.rowIndex : row.toInt("merge_to_row");
        c.mergeToCol = row.isNull("merge_to_col") ? c.colIndex : row.toInt("merge_to_col");
        c.text = row.toString("text");
        cells.append(std::move(c));
    }
    return cells;
}

bool covers(const TableTitleCell &c, int row, int col)
{
    // The cell's own position counts even when its merge end lies before it, as for a cell at row
    // 3 whose merge_to_row is 0.
    if (c.rowIndex == row && c.colIndex == col)
        return true;
    return c.rowIndex <= row && row <= c.mergeToRow && c.colIndex <= col && col <= c.mergeToCol;
}

QString cleanText(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

// Parts along one axis; a block merged across several positions counts once.
QString chain(const QList<TableTitleCell> &cells, int positions, const auto &coveringAt)
{
    QStringList parts;
    for (int p = 1; p <= positions; ++p) {
        for (const TableTitleCell &c : cells) {
            if (!coveringAt(c, p))
                continue;
            const QString text = cleanText(c.text);
            // A cell «Всего» over header rows 1 and 2 with «мужчины» in row 3 gives «Всего ->
            // мужчины». The test compares cleaned texts, so two separate neighbours with equal
            // text also count once.
            if (!text.isEmpty() && (parts.isEmpty() || parts.back() != text))
                parts.append(text);
            // The first covering cell settles the position even when its text is empty, so the
            // order of the query decides between overlapping cells.
            break;
        }
    }
    return parts.join(TableAxisTitleResolver::kSeparator);
}

} // namespace

QList<TableTitleCell> TableAxisTitleResolver::loadSideTitleCells(qint64 tableId, int fixedColumns) const
{
    return readCells(_database,
                     QStringLiteral("SELECT row_index, col_index, merge_to_row, merge_to_col, text FROM table_titles "
                                    "WHERE table_id = ? AND col_index <= ? ORDER BY col_index, row_index"),
                     tableId, fixedColumns);
}

QList<TableTitleCell> TableAxisTitleResolver::loadHeaderTitleCells(qint64 tableId, int fixedRows) const
{
    return readCells(_database,
                     QStringLiteral("SELECT row_index, col_index, merge_to_row, merge_to_col, text FROM table_titles "
                                    "WHERE table_id = ? AND row_index <= ? ORDER BY row_index, col_index"),
                     tableId, fixedRows);
}

QString TableAxisTitleResolver::rowTitleFromCells(const QList<TableTitleCell> &sideCells, int fixedColumns, int fixedRows,
                                                  int dataRow)
{
    if (fixedColumns <= 0 || sideCells.isEmpty())
        return {};
    // Cells are stored by grid row: data row 2 under 3 fixed rows is grid row 5.
    const int g = fixedRows + dataRow;
    return chain(sideCells, fixedColumns, [g](const TableTitleCell &c, int col) { return covers(c, g, col); });
}

QString TableAxisTitleResolver::colTitleFromCells(const QList<TableTitleCell> &headerCells, int fixedRows, int gridColumn)
{
    if (fixedRows <= 0 || headerCells.isEmpty())
        return {};
    return chain(headerCells, fixedRows, [gridColumn](const TableTitleCell &c, int row) { return covers(c, row, gridColumn); });
}

QString TableAxisTitleResolver::resolveRowTitle(int fixedColumns, int fixedRows, int dataRow, qint64 tableId) const
{
    if (fixedColumns <= 0)
        return {};
    return rowTitleFromCells(loadSideTitleCells(tableId, fixedColumns), fixedColumns, fixedRows, dataRow);
}

QString TableAxisTitleResolver::resolveColTitle(int fixedRows, int gridColumn, qint64 tableId) const
{
    if (fixedRows <= 0)
        return {};
    return colTitleFromCells(loadHeaderTitleCells(tableId, fixedRows), fixedRows, gridColumn);
}
