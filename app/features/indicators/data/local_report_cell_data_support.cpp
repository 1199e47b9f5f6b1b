/*
 * Finds report tables by name and loads their layout and cell values for formula evaluation. Table
 * definitions come from _main, the entered figures from _userData, so no query joins the two and
 * table ids are carried over as parameters. Cell values are keyed by the text "column_row", which
 * cellKey builds for every loader and which loadCellValuesByHospital also takes apart again.
 */
#include "features/indicators/data/local_report_cell_data_support.h"

#include "core/database/record_lookup.h"
#include "core/utils/app_error.h"
#include "shared/services/formula/form_table_name_lookup.h"

namespace {

// Below SQLite's smallest default limit of bound parameters.
constexpr qsizetype kIdsPerQuery = 500;

// Column comes first: column 3, row 12 gives "3_12". A value that cannot be converted to an
// integer ends in a state error before any key is built. The format must stay in step with the
// parsing in loadCellValuesByHospital.
QString cellKey(const SqlRow &row)
{
    if (!row.value("column").canConvert<qint64>() || !row.value("row").canConvert<qint64>())
        throw AppError::state(QStringLiteral("Ячейка без номера строки или графы"));
    return QString::number(row.toInt("column")) + QLatin1Char('_') + QString::number(row.toInt("row"));
}

void addRows(FormulaCellValues &values, const SqlRows &rows, const char *valueColumn)
{
    for (const SqlRow &row : rows)
        values.insert(cellKey(row), row.toDouble(valueColumn));
}

} // namespace

// Looks the table up by all accepted spellings of both names. The columns are trimmed and
// upper-cased in SQL, so a candidate matches only if it is in that form too. No candidates or no
// match gives an empty result, not an error.
std::optional<qint64> LocalReportCellDataSupport::findTableId(const QString &formName, const QString &tableName) const
{
    const QStringList forms = formNameLookupCandidates(formName);
    const QStringList tables = tableNameLookupCandidates(tableName);
    if (forms.isEmpty() || tables.isEmpty())
        return std::nullopt;
    QVariantList args;
    // Forms are bound before tables, in the order in which the two IN lists stand in the
    // statement.
    for (const QString &f : forms)
        args.append(f);
    for (const QString &t : tables)
        args.append(t);
    const SqlRows rows = _main.rawQuery(
        QStringLiteral("SELECT ft.id AS id FROM form_tables ft JOIN forms f ON ft.form_id = f.id "
                       "WHERE UPPER(TRIM(f.form_name)) IN (%1) AND UPPER(TRIM(ft.table_name)) IN (%2) LIMIT 1")
            .arg(sqlInPlaceholders(int(forms.size())), sqlInPlaceholders(int(tables.size()))),
        args);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().toInt("id");
}

std::optional<ReportTableNames> LocalReportCellDataSupport::loadFormAndTableNames(qint64 tableId) const
{
    const SqlRows rows = _main.rawQuery(QStringLiteral("SELECT f.form_name AS form_name, ft.table_name AS table_name "
                                                       "FROM form_tables ft JOIN forms f ON ft.form_id = f.id "
                                                       "WHERE ft.id = ?"),
                                        {tableId});
    if (rows.isEmpty())
        return std::nullopt;
    return ReportTableNames{rows.first().toString("form_name").trimmed(), rows.first().toString("table_name").trimmed()};
}

// Totals are the highest index in use, not the number of rows: row indices 1, 2 and 5 give 5. A
// table without columns or rows gives 0, while an unknown table gives an empty optional.
std::optional<TableFormulaLayout> LocalReportCellDataSupport::loadTableFormulaLayout(qint64 tableId) const
{
    const SqlRows table =
        _main.rawQuery(QStringLiteral("SELECT fixed_rows, float_type FROM form_tables WHERE id = ?"), {tableId});
    if (table.isEmpty())
        return std::nullopt;
    TableFormulaLayout layout;
    layout.fixedRows = int(table.first().toInt("fixed_rows"));
    layout.floatType = table.first().toInt("float_type") != 0;
    const SqlRows columns = _main.rawQuery(
        QStringLiteral("SELECT COALESCE(MAX(col_index), 0) AS n FROM table_columns WHERE table_id = ?"), {tableId});
    const SqlRows rows = _main.rawQuery(
        QStringLiteral("SELECT COALESCE(MAX(row_index), 0) AS n FROM table_rows WHERE table_id = ?"), {tableId});
    layout.totalColumns = columns.isEmpty() ? 0 : int(columns.first().toInt("n"));
    layout.totalRows = rows.isEmpty() ? 0 : int(rows.first().toInt("n"));
    return layout;
}

FormulaCellValues LocalReportCellDataSupport::loadCellValues(qint64 hospitalId, qint64 tableId, int year) const
{
    FormulaCellValues values;
    addRows(values,
            _userData.rawQuery(QStringLiteral("SELECT \"column\", row, data FROM data "
                                              "WHERE hospital_id = ? AND year = ? AND table_id = ?"),
                               {hospitalId, year, tableId}),
            "data");
    return values;
}

FormulaCellValues LocalReportCellDataSupport::loadCellValuesSummedForHospitals(const QList<qint64> &hospitalIds,
                                                                               qint64 tableId, int year) const
{
    if (hospitalIds.isEmpty())
        return {};
    // A single organisation needs no SUM, so its cells are read directly.
    if (hospitalIds.size() == 1)
        return loadCellValues(hospitalIds.first(), tableId, year);
    FormulaCellValues values;
    for (qsizetype from = 0; from < hospitalIds.size(); from += kIdsPerQuery) {
        const QList<qint64> chunk = hospitalIds.mid(from, kIdsPerQuery);
        QVariantList args{year, tableId};
        for (qint64 id : chunk)
            args.append(id);
        const SqlRows rows = _userData.rawQuery(
            QStringLiteral("SELECT \"column\", row, SUM(data) AS s FROM data WHERE year = ? AND table_id = ? "
                           "AND hospital_id IN (%1) GROUP BY \"column\", row")
                .arg(sqlInPlaceholders(int(chunk.size()))),
            args);
        // SQL sums within a chunk, and += joins the chunks: 1200 ids make three queries, and
        // partial sums of 10, 5 and 2 for one cell end as 17. Assigning instead would keep only
        // the last chunk.
        for (const SqlRow &row : rows)
            values[cellKey(row)] += row.toDouble("s");
    }
    return values;
}

FormulaCellValues LocalReportCellDataSupport::loadSummaryCellValues(qint64 summaryReportId, qint64 tableId,
                                                                    int year) const
{
    FormulaCellValues values;
    addRows(values,
            _userData.rawQuery(QStringLiteral("SELECT \"column\", row, data FROM summary_data WHERE summary_report_id = ? "
                                              "AND report_id = 0 AND year = ? AND table_id = ?"),
                               {summaryReportId, year, tableId}),
            "data");
    return values;
}

// An empty optional for onlyKeys means all cells, an empty set means none. Organisations without a
// matching cell have no entry in the result.
QHash<qint64, FormulaCellValues> LocalReportCellDataSupport::loadCellValuesByHospital(
    const QList<qint64> &hospitalIds, qint64 tableId, int year, const std::optional<QSet<QString>> &onlyKeys) const
{
    // The table is checked before the list of organisations, so an unknown table is reported even
    // if that list is empty.
    requireRowWithId(_main, QStringLiteral("form_tables"), tableId,
                     QStringLiteral("Таблица с id=%1 не найдена").arg(tableId));
    QHash<qint64, FormulaCellValues> out;
    if (hospitalIds.isEmpty())
        return out;
    const auto add = [&out](const SqlRows &rows) {
        for (const SqlRow &row : rows)
            out[row.toInt("hospital_id")].insert(cellKey(row), row.toDouble("data"));
    };
    if (!onlyKeys) {
        for (qsizetype from = 0; from < hospitalIds.size(); from += kIdsPerQuery) {
            const QList<qint64> chunk = hospitalIds.mid(from, kIdsPerQuery);
            QVariantList args{year, tableId};
            for (qint64 id : chunk)
                args.append(id);
            add(_userData.rawQuery(QStringLiteral("SELECT hospital_id, \"column\", row, data FROM data WHERE year = ? "
                                                  "AND table_id = ? AND hospital_id IN (%1)")
                                       .arg(sqlInPlaceholders(int(chunk.size()))),
                                   args));
        }
        return out;
    }
    if (onlyKeys->isEmpty())
        return out;
    // The organisations and the wanted cells (column * 1e6 + row) travel as
    // two JSON lists, so no limit of bound parameters is met; CROSS JOIN
    // keeps SQLite's order: one seek of the primary key per organisation and
    // cell, instead of reading every cell of every organisation.
    QStringList numbers;
    // "3_12" becomes 3000012, which the query splits back into 3 and 12 by division and remainder.
    // The row must stay below 1000000 or it would run into the column: column 3 with row 1000000
    // would read as column 4, row 0. Keys that do not parse are skipped.
    for (const QString &key : *onlyKeys) {
        const qsizetype sep = key.indexOf(QLatin1Char('_'));
        bool okColumn = false, okRow = false;
        const qint64 column = key.left(sep).toLongLong(&okColumn);
        const qint64 row = key.mid(sep + 1).toLongLong(&okRow);
        if (sep > 0 && okColumn && okRow && column >= 0 && row >= 0 && row < 1000000)
            numbers.append(QString::number(column * 1000000 + row));
    }
    // Keys were given but none was usable, so the result is empty rather than falling back to all
    // cells.
    if (numbers.isEmpty())
        return out;
    QStringList ids;
    ids.reserve(hospitalIds.size());
    for (qint64 id : hospitalIds)
        ids.append(QString::number(id));
    // The numbers stand unquoted in the JSON text, so json_each yields integers and "/" is an
    // integer division. The two lists are bound first because their placeholders come before year
    // and table_id.
    add(_userData.rawQuery(
        QStringLiteral("SELECT d.hospital_id AS hospital_id, d.\"column\" AS \"column\", d.row AS row, d.data AS data "
                       "FROM json_each(?) h CROSS JOIN json_each(?) k CROSS JOIN data d "
                       "WHERE d.hospital_id = h.value AND d.year = ? AND d.table_id = ? "
                       "AND d.\"column\" = k.value / 1000000 AND d.row = k.value % 1000000"),
        {QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']'),
         QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']'), year, tableId}));
    return out;
}
