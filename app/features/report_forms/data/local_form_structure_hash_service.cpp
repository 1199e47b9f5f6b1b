/*
 * Turns the stored layout of a form into lists of row and column labels per table and hashes them,
 * so that two structures can be compared as one string. loadAxisSnapshots reads tables, titles,
 * rows and columns, and computeFormHash passes the result to hashFormStructure.
 * readOrComputeFormHash prefers the value kept in forms.content_hash, so code that changes a
 * structure has to save a new hash or clear the column for that method to follow the change.
 */
#include "features/report_forms/data/local_form_structure_hash_service.h"

#include "core/database/local_database.h"

#include <algorithm>

namespace {

// Grid span of one title, both ends inclusive.
struct Cell {
    qint64 row = 0, col = 0, endRow = 0, endCol = 0;
    QString text;
};

// The first covering cell in list order wins, and the query sorts by row, then column. A position
// under no title gives an empty string.
QString textAt(const QList<Cell> &cells, qint64 r, qint64 c)
{
    for (const Cell &cell : cells)
        if (cell.row <= r && r <= cell.endRow && cell.col <= c && c <= cell.endCol)
            return cell.text;
    return {};
}

// A chain of the resolver, each part normalised; parts empty after that go.
QString normalisedChain(const QString &chain)
{
    QStringList parts;
    for (const QString &p : chain.split(TableAxisTitleResolver::kSeparator)) {
        const QString n = normalizeFormAxisLabel(p);
        if (!n.isEmpty())
            parts.append(n);
    }
    return parts.join(QStringLiteral(" -> "));
}

} // namespace

QList<FormTableAxisSnapshot> FormStructureHashService::loadAxisSnapshots(qint64 formId) const
{
    QList<FormTableAxisSnapshot> out;
    // Sorting by name, with the id to break ties, keeps the snapshot order repeatable between
    // runs.
    const SqlRows tables = _database.rawQuery(
        QStringLiteral("SELECT id, table_name, fixed_rows, fixed_columns FROM form_tables WHERE form_id = ? "
                       "ORDER BY table_name COLLATE NOCASE, id"),
        {formId});
    for (const SqlRow &t : tables) {
        const qint64 tableId = t.toInt("id");
        const int fixedRows = int(t.toInt("fixed_rows"));
        const int fixedColumns = int(t.toInt("fixed_columns"));
        FormTableAxisSnapshot s;
        s.tableName = t.toString("table_name");
        QList<Cell> cells;
        for (const SqlRow &c : _database.rawQuery(
                 QStringLiteral("SELECT row_index, col_index, merge_to_row, merge_to_col, text FROM table_titles "
                                "WHERE table_id = ? ORDER BY row_index, col_index"),
                 {tableId})) {
            Cell cell;
            cell.row = c.toInt("row_index");
            cell.col = c.toInt("col_index");
            // A merge end below the start is raised to it, so a title at row 3 with merge_to_row 0
            // covers row 3 alone.
            cell.endRow = std::max(cell.row, c.toInt("merge_to_row"));
            cell.endCol = std::max(cell.col, c.toInt("merge_to_col"));
            cell.text = c.toString("text");
            cells.append(cell);
        }
        const auto side = _resolver.loadSideTitleCells(tableId, fixedColumns);
        const auto header = _resolver.loadHeaderTitleCells(tableId, fixedRows);
        for (const SqlRow &r : _database.rawQuery(
                 QStringLiteral("SELECT row_index FROM table_rows WHERE table_id = ? ORDER BY row_index"), {tableId})) {
            const qint64 g = r.toInt("row_index");
            // The resolver counts body rows from the end of the header: with fixedRows 2, grid row
            // 5 is passed as 3. For columns, further down, it takes the grid index itself.
            if (g > fixedRows) {
                s.rowLabels.append(normalisedChain(
                    TableAxisTitleResolver::rowTitleFromCells(side, fixedColumns, fixedRows, int(g - fixedRows))));
            } else {
                // A header row is labelled from the texts in its fixed columns; an uncovered
                // column still adds an empty part.
                QStringList parts;
                for (qint64 c = 1; c <= fixedColumns; ++c)
                    parts.append(normalizeFormAxisLabel(textAt(cells, g, c)));
                s.rowLabels.append(formAxisLabelFromParts(parts));
            }
        }
        for (const SqlRow &r : _database.rawQuery(
                 QStringLiteral("SELECT col_index FROM table_columns WHERE table_id = ? ORDER BY col_index"), {tableId})) {
            const qint64 g = r.toInt("col_index");
            if (g > fixedColumns) {
                s.columnLabels.append(
                    normalisedChain(TableAxisTitleResolver::colTitleFromCells(header, fixedRows, int(g))));
            } else {
                QStringList parts;
                // Starts at row 0, so titles stored there count towards a fixed column's label,
                // whereas the loop for header rows begins at column 1.
                for (qint64 row = 0; row <= fixedRows; ++row)
                    parts.append(normalizeFormAxisLabel(textAt(cells, row, g)));
                s.columnLabels.append(formAxisLabelFromParts(parts));
            }
        }
        out.append(s);
    }
    return out;
}

QString FormStructureHashService::computeFormHash(qint64 formId) const
{
    return hashFormStructure(loadAxisSnapshots(formId));
}

std::optional<QString> FormStructureHashService::readOrComputeFormHash(qint64 formId, bool store) const
{
    const SqlRows rows = _database.rawQuery(QStringLiteral("SELECT content_hash FROM forms WHERE id = ?"), {formId});
    if (rows.isEmpty())
        return std::nullopt;
    // NULL and blank text both count as no hash and lead to a computation.
    const QString stored = rows.first().isNull("content_hash") ? QString()
                                                                : rows.first().value("content_hash").toString().trimmed();
    if (!stored.isEmpty())
        return stored;
    const QString hash = computeFormHash(formId);
    if (store)
        saveFormHash(formId, hash);
    return hash;
}

void FormStructureHashService::saveFormHash(qint64 formId, const QString &hash) const
{
    _database.rawUpdate(QStringLiteral("UPDATE forms SET content_hash = ? WHERE id = ?"), {hash, formId});
}
