/*
 * Each method runs one SELECT statement and builds its result afresh, so nothing is kept between
 * calls. Form structure is read from _main and entered figures from _userData, with the table id
 * as their common key. Columns are read by name, which leaves the order of a SELECT list free, but
 * bound values must follow the order of the question marks.
 */
#include "features/form_printing/data/local_form_data_print_repository.h"

#include "core/database/local_database.h"
#include "shared/data/strict_sql_columns.h"

using namespace strict_sql_columns;

namespace {

// Keeps the order in which the rows arrive, so any sorting has to be in the query.
QList<FormPrintCellRecord> printRecords(const SqlRows &rows)
{
    QList<FormPrintCellRecord> out;
    for (const SqlRow &row : rows)
        out.append(FormPrintCellRecord{intOf(row, "row"), intOf(row, "column"), numberOf(row, "data")});
    return out;
}

} // namespace

QList<FormPrintCellRecord> LocalFormDataPrintRepository::loadOrderedCellRecords(qint64 hospitalId, qint64 tableId,
                                                                               int year)
{
    // The bindings run hospital, year, table, unlike this method's parameters; swapped integers
    // would still bind and select other rows. The sort matters because formPrintCrcPackFromCells
    // mixes values in list order.
    return printRecords(_userData.rawQuery(
        QStringLiteral("SELECT \"column\", \"row\", data\nFROM \"data\"\nWHERE hospital_id = ? AND year = ? AND "
                       "table_id = ?\nORDER BY \"row\", \"column\"\n"),
        {hospitalId, year, tableId}));
}

QList<FormPrintCellRecord> LocalFormDataPrintRepository::loadOrderedSummaryCellRecords(qint64 summaryReportId,
                                                                                      qint64 tableId, int year)
{
    // With report_id bound to 0, rows of the same summary report under another report_id stay out.
    return printRecords(_userData.rawQuery(
        QStringLiteral("SELECT \"column\", \"row\", data\nFROM summary_data\nWHERE summary_report_id = ? AND "
                       "report_id = ? AND year = ? AND table_id = ?\nORDER BY \"row\", \"column\"\n"),
        {summaryReportId, 0, year, tableId}));
}

QList<FormPrintTableMeta> LocalFormDataPrintRepository::loadFormTablesForPrint(qint64 formId)
{
    QList<FormPrintTableMeta> out;
    // NOCASE folds only ASCII letters, so Cyrillic names that differ in case sort apart; the id
    // settles equal names.
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT id, table_name, title, fixed_rows, float_type\nFROM form_tables\nWHERE form_id = "
                            "?\nORDER BY table_name COLLATE NOCASE, id\n"),
             {formId})) {
        textOf(row, "title");
        out.append(FormPrintTableMeta{intOf(row, "id"), textOf(row, "table_name"), intOf(row, "fixed_rows"),
                                      row.toInt("float_type", 0) != 0});
    }
    return out;
}

QList<TableTitleCell> LocalFormDataPrintRepository::loadTableTitlesForExcelExport(qint64 tableId)
{
    QList<TableTitleCell> out;
    // Blank styling gets its default in SQL: an align_horizontal of spaces is trimmed to an empty
    // string, NULLIF makes that NULL and IFNULL gives 'L'. A NULL font size becomes 10.
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT row_index, col_index, merge_to_row, merge_to_col, text,\n"
                            "       IFNULL(NULLIF(TRIM(align_horizontal), ''), 'L') AS align_horizontal,\n"
                            "       IFNULL(NULLIF(TRIM(align_vertical), ''), 'T') AS align_vertical,\n"
                            "       IFNULL(NULLIF(TRIM(font_name), ''), '') AS font_name,\n"
                            "       IFNULL(font_size, 10) AS font_size,\n"
                            "       IFNULL(font_bold, 0) AS font_bold,\n"
                            "       IFNULL(font_italic, 0) AS font_italic,\n"
                            "       IFNULL(orientation, 0) AS orientation\n"
                            "FROM table_titles WHERE table_id = ?\nORDER BY row_index, col_index\n"),
             {tableId})) {
        TableTitleCell t;
        t.rowIndex = intOf(row, "row_index");
        t.colIndex = intOf(row, "col_index");
        t.mergeToRow = intOf(row, "merge_to_row");
        t.mergeToCol = intOf(row, "merge_to_col");
        t.text = row.toString("text");
        t.alignHorizontal = row.toString("align_horizontal");
        t.alignVertical = row.toString("align_vertical");
        t.fontName = row.toString("font_name");
        // Cut to a whole number: 10.5 becomes 10.
        t.fontSize = qint64(row.toDouble("font_size", 10));
        t.fontBold = row.toInt("font_bold") != 0;
        t.fontItalic = row.toInt("font_italic") != 0;
        t.orientation = row.toInt("orientation");
        out.append(t);
    }
    return out;
}

QList<FillPresenceTableMeta> LocalFormDataPrintRepository::loadFillPresenceCatalog()
{
    QList<FillPresenceTableMeta> out;
    // The inner join leaves out forms without tables, and COALESCE gives 0 where MAX finds no
    // columns or rows.
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT\n  ft.id AS table_id,\n  f.id AS form_id,\n  f.form_name AS form_name,\n"
                            "  ft.table_name AS table_name,\n  ft.fixed_columns AS fixed_columns,\n"
                            "  ft.fixed_rows AS fixed_rows,\n"
                            "  COALESCE((SELECT MAX(col_index) FROM table_columns WHERE table_id = ft.id), 0) AS "
                            "total_columns,\n"
                            "  COALESCE((SELECT MAX(row_index) FROM table_rows WHERE table_id = ft.id), 0) AS "
                            "total_rows\nFROM forms f\nINNER JOIN form_tables ft ON ft.form_id = f.id\n"
                            "ORDER BY f.form_name COLLATE NOCASE, ft.table_name COLLATE NOCASE, ft.id\n"),
             {})) {
        const qint64 columns = intOf(row, "total_columns") - intOf(row, "fixed_columns");
        const qint64 rows = intOf(row, "total_rows") - intOf(row, "fixed_rows");
        // With 8 columns, 2 of them fixed, and 12 rows, 3 of them fixed, the count is 6 * 9 = 54.
        // A negative difference gives 0; without the test, -2 and -3 would multiply to 6.
        out.append(FillPresenceTableMeta{intOf(row, "table_id"), intOf(row, "form_id"), textOf(row, "form_name"),
                                         textOf(row, "table_name"), columns < 0 || rows < 0 ? 0 : columns * rows});
    }
    return out;
}

FilledCellCountsByHospital LocalFormDataPrintRepository::loadFilledCellCountsByHospital(int year)
{
    FilledCellCountsByHospital out;
    // COUNT(*) counts stored rows, including those whose figure is zero. Grouping yields each pair
    // once, so no insert overwrites another; a pair without rows that year has no entry.
    for (const SqlRow &row : _userData.rawQuery(QStringLiteral("SELECT hospital_id, table_id, COUNT(*) AS filled\n"
                                                               "FROM \"data\"\nWHERE year = ?\n"
                                                               "GROUP BY hospital_id, table_id\n"),
                                                {year}))
        out[intOf(row, "hospital_id")].insert(intOf(row, "table_id"), intOf(row, "filled"));
    return out;
}
