/*
 * Reads what an Excel export of a form needs: the form's tables, their layouts and titles from the
 * main database, and cell values from the user-data database. loadTableLayout goes through
 * loadTableTitlesForExcelExport for its merged blocks, so the layout and the titles come from the
 * same rows. Both value loaders filter by year and build the same kind of cell key. The code here
 * issues only SELECTs and keeps nothing between calls.
 */
#include "features/form_transfer/data/local_form_excel_export_source.h"

#include "core/database/local_database.h"

#include <algorithm>

QList<FormExcelTableItem> LocalFormExcelExportSource::loadTablesForForm(qint64 formId)
{
    QList<FormExcelTableItem> out;
    // The id settles the order of names that NOCASE treats as equal, such as "a1" and "A1", so the
    // list has one fixed order.
    for (const SqlRow &r : _main.rawQuery(QStringLiteral("SELECT id, table_name, title FROM form_tables WHERE form_id = ? "
                                                         "ORDER BY table_name COLLATE NOCASE, id"),
                                          {formId}))
        out.append({r.toInt("id"), r.toString("table_name"), r.toString("title")});
    return out;
}

std::optional<FormTableLayoutForEntry> LocalFormExcelExportSource::loadTableLayout(qint64 tableId)
{
    const SqlRows t = _main.rawQuery(
        QStringLiteral("SELECT fixed_columns, fixed_rows, float_type, scan FROM form_tables WHERE id = ?"), {tableId});
    // An unknown table gives no layout at all, which a caller can tell apart from a table that
    // exists but has no rows or columns stored.
    if (t.isEmpty())
        return std::nullopt;
    FormTableLayoutForEntry layout;
    layout.tableId = tableId;
    layout.fixedColumns = int(t.first().toInt("fixed_columns"));
    layout.fixedRows = int(t.first().toInt("fixed_rows"));
    layout.floatType = t.first().toInt("float_type") != 0;
    layout.scan = int(t.first().toInt("scan"));
    for (const SqlRow &r : _main.rawQuery(QStringLiteral("SELECT row_index, height FROM table_rows WHERE table_id = ?"),
                                          {tableId})) {
        layout.rowHeightsByIndex.insert(int(r.toInt("row_index")), r.toDouble("height"));
        // The total is the highest index stored, not the number of records: rows 1, 2 and 5 give
        // 5. Gaps in table_rows therefore still count as rows. Columns below work the same way.
        layout.totalRows = std::max(layout.totalRows, int(r.toInt("row_index")));
    }
    for (const SqlRow &r : _main.rawQuery(QStringLiteral("SELECT col_index, width FROM table_columns WHERE table_id = ?"),
                                          {tableId})) {
        layout.columnWidthsByIndex.insert(int(r.toInt("col_index")), r.toDouble("width"));
        layout.totalColumns = std::max(layout.totalColumns, int(r.toInt("col_index")));
    }
    // Each title brings its own cell and the end of its merge range, so the layout knows which
    // cells the headings cover.
    for (const TableTitleCell &c : loadTableTitlesForExcelExport(tableId))
        layout.addTitleBlock(int(c.rowIndex), int(c.colIndex), int(c.mergeToRow), int(c.mergeToCol));
    return layout;
}

QList<TableTitleCell> LocalFormExcelExportSource::loadTableTitlesForExcelExport(qint64 tableId)
{
    QList<TableTitleCell> out;
    for (const SqlRow &r : _main.rawQuery(
             QStringLiteral("SELECT row_index, col_index, merge_to_row, merge_to_col, text, align_horizontal, "
                            "align_vertical, font_name, font_size, font_bold, font_italic, orientation FROM table_titles "
                            "WHERE table_id = ? ORDER BY row_index, col_index"),
             {tableId})) {
        TableTitleCell c;
        c.rowIndex = r.toInt("row_index");
        c.colIndex = r.toInt("col_index");
        c.mergeToRow = r.toInt("merge_to_row");
        c.mergeToCol = r.toInt("merge_to_col");
        c.text = r.toString("text");
        c.alignHorizontal = r.toString("align_horizontal");
        c.alignVertical = r.toString("align_vertical");
        c.fontName = r.toString("font_name");
        // 10 is the fallback size passed for a title without a usable font_size; the other numbers
        // rely on the default of toInt.
        c.fontSize = r.toInt("font_size", 10);
        c.fontBold = r.toInt("font_bold") != 0;
        c.fontItalic = r.toInt("font_italic") != 0;
        c.orientation = r.toInt("orientation");
        out.append(c);
    }
    return out;
}

CellValueMap LocalFormExcelExportSource::loadCellValues(qint64 hospitalId, qint64 tableId, int year)
{
    CellValueMap out;
    // Keys are column first, then row: column 3, row 7 becomes "3_7". Swapping the two would put
    // values into the mirrored cell. The names "column" and "row" are quoted in the query because
    // they are SQL keywords.
    for (const SqlRow &r : _userData.rawQuery(
             QStringLiteral("SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? AND table_id = ? AND year = ?"),
             {hospitalId, tableId, year}))
        out.insert(QStringLiteral("%1_%2").arg(r.toInt("column")).arg(r.toInt("row")), r.toDouble("data"));
    return out;
}

CellValueMap LocalFormExcelExportSource::loadSummaryCellValues(qint64 summaryReportId, qint64 reportId, qint64 tableId,
                                                               int year)
{
    CellValueMap out;
    // A summary's values are told apart by report id as well as by summary report id, so the same
    // summary can hold separate figures for different reports. The keys have the same column-first
    // form as in loadCellValues.
    for (const SqlRow &r : _userData.rawQuery(
             QStringLiteral("SELECT \"column\", \"row\", data FROM summary_data WHERE summary_report_id = ? AND "
                            "report_id = ? AND table_id = ? AND year = ?"),
             {summaryReportId, reportId, tableId, year}))
        out.insert(QStringLiteral("%1_%2").arg(r.toInt("column")).arg(r.toInt("row")), r.toDouble("data"));
    return out;
}
