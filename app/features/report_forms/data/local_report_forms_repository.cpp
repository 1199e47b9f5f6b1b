/*
 * Keeps report forms, their tables, rows, columns and title cells in the main database, and
 * converts whole forms to and from the file structure and calculation conditions to and from a
 * line-based text. The free helpers take the database as an argument, so a method can run several
 * of them inside one transaction. Form names are written in upper case, and the lookups by name
 * raise their argument to match. Planned file imports, structure hashes and migration maps are
 * passed to services built for each call, which work on the same main database.
 */
#include "features/report_forms/data/local_report_forms_repository.h"

#include "core/database/local_database.h"
#include "core/database/record_lookup.h"
#include "core/utils/app_error.h"
#include "features/report_forms/data/form_data_migration_generator.h"
#include "features/report_forms/data/local_form_frs_import_service.h"
#include "features/report_forms/data/local_form_structure_hash_service.h"
#include "features/report_forms/domain/calculated_formulas_legacy_format.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "shared/domain/axis_mutation_journal_store.h"

#include <QHash>
#include <QSet>

namespace {

// Marks bad input, while formNotFound uses the notFound kind, so a caller can tell the two apart.
AppError formatError(const QString &message)
{
    return AppError(message, AppError::Kind::InvalidArgument);
}

AppError formNotFound(qint64 formId)
{
    return AppError::notFound(QStringLiteral("Форма с id=%1 не найдена").arg(formId));
}

// Takes the connection as an argument so that the check can run inside the transaction that
// depends on it.
void requireForm(LocalDatabase &db, qint64 formId)
{
    if (!hasRowWithId(db, QStringLiteral("forms"), formId))
        throw formNotFound(formId);
}

void requireTable(LocalDatabase &db, qint64 tableId)
{
    requireRowWithId(db, QStringLiteral("form_tables"), tableId,
                     QStringLiteral("Таблица с id=%1 не найдена").arg(tableId));
}

QVariant storedCustomType(const std::optional<CustomRowType> &type)
{
    return type ? customRowTypeDbValue(*type) : QString();
}

FormRecord formFromRow(const SqlRow &r)
{
    FormRecord f;
    f.id = r.toInt("id");
    f.formName = r.toString("form_name");
    f.title = r.toString("title");
    f.sort = r.toInt("sort");
    f.calculated = r.toInt("calculated") != 0;
    // NULL and blank text both leave contentHash unset, so callers have just one state to test for
    // a missing hash.
    if (!r.isNull("content_hash")) {
        const QString hash = r.value("content_hash").toString().trimmed();
        if (!hash.isEmpty())
            f.contentHash = hash;
    }
    return f;
}

FormTableRecord tableFromRow(const SqlRow &r)
{
    FormTableRecord t;
    t.id = r.toInt("id");
    t.formId = r.toInt("form_id");
    t.tableName = r.toString("table_name");
    t.title = r.toString("title");
    t.fixedColumns = r.toInt("fixed_columns");
    t.fixedRows = r.toInt("fixed_rows");
    t.floatType = r.toInt("float_type") != 0;
    t.scan = r.toInt("scan", 0);
    return t;
}

// One body serves both axes. The record type picks the branch at compile time, and the other
// branch is not instantiated, which is why it may name fields this record lacks. The caller must
// pass column names that fit the record: row_index with height, or col_index with width.
template <typename Record>
Record axisFromRow(const SqlRow &r, const char *indexColumn, const char *sizeColumn)
{
    Record a;
    a.tableId = r.toInt("table_id");
    if constexpr (std::is_same_v<Record, TableRowRecord>) {
        a.rowIndex = r.toInt(indexColumn);
        a.height = r.toDouble(sizeColumn);
    } else {
        a.colIndex = r.toInt(indexColumn);
        a.width = r.toDouble(sizeColumn);
    }
    a.isCustom = r.toInt("is_custom") != 0;
    a.customType = customRowTypeFromDb(r.toString("custom_type"));
    a.comment = r.toString("comment");
    return a;
}

// Merge ends are passed on as stored; they are not raised to the cell's own row and column here,
// as loadAxisSnapshots does for its labels.
TableTitleCell titleFromRow(const SqlRow &r)
{
    TableTitleCell t;
    t.tableId = r.toInt("table_id");
    t.rowIndex = r.toInt("row_index");
    t.colIndex = r.toInt("col_index");
    t.mergeToRow = r.toInt("merge_to_row");
    t.mergeToCol = r.toInt("merge_to_col");
    t.fontName = r.toString("font_name");
    t.fontSize = r.toInt("font_size");
    t.fontBold = r.toInt("font_bold") != 0;
    t.fontItalic = r.toInt("font_italic") != 0;
    t.alignVertical = r.toString("align_vertical");
    t.alignHorizontal = r.toString("align_horizontal");
    t.orientation = r.toInt("orientation");
    t.indent = r.toInt("indent");
    t.text = r.toString("text");
    return t;
}

// Shared by upsertTitle and importFormOn. Values are bound by position, so a change to this column
// list must be repeated in both value lists.
const QString kInsertTitle = QStringLiteral(
    "INSERT OR REPLACE INTO table_titles (table_id, row_index, col_index, merge_to_row, merge_to_col, font_name, "
    "font_size, font_bold, font_italic, align_vertical, align_horizontal, orientation, indent, text) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

qint64 insertFormOn(LocalDatabase &db, bool calculated, const QString &formName, const QString &title)
{
    // MAX over an empty table is NULL, which COALESCE turns into -1, so the first form gets sort
    // 0. With a highest sort of 7 the new form gets 8 and goes to the end.
    const qint64 m = db.rawQuery(QStringLiteral("SELECT COALESCE(MAX(sort), -1) AS m FROM forms")).first().toInt("m");
    return db.rawInsert(QStringLiteral("INSERT INTO forms (form_name, title, sort, calculated) VALUES (?, ?, ?, ?)"),
                        {formName.toUpper(), title, m + 1, calculated ? 1 : 0});
}

// The parameters come in a different order from the columns. Four of them are qint64 and two are
// QString, so swapped arguments would compile without a word; check the order at each call.
qint64 insertTableOn(LocalDatabase &db, bool floatType, qint64 formId, qint64 scan, const QString &tableName,
                     const QString &title, qint64 fixedColumns, qint64 fixedRows)
{
    return db.rawInsert(QStringLiteral("INSERT INTO form_tables (form_id, table_name, title, fixed_columns, fixed_rows, "
                                       "float_type, scan) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {formId, tableName, title, fixedColumns, fixedRows, floatType ? 1 : 0, scan});
}

// Leaves the form_tables row in place, so the table keeps its id. importFormOn relies on this to
// replace a layout without detaching what is stored under that id.
void deleteTableStructureOn(LocalDatabase &db, qint64 tableId)
{
    db.rawDelete(QStringLiteral("DELETE FROM table_rows WHERE table_id = ?"), {tableId});
    db.rawDelete(QStringLiteral("DELETE FROM table_columns WHERE table_id = ?"), {tableId});
    db.rawDelete(QStringLiteral("DELETE FROM table_titles WHERE table_id = ?"), {tableId});
}

void deleteTableOn(LocalDatabase &db, qint64 tableId)
{
    deleteTableStructureOn(db, tableId);
    db.rawDelete(QStringLiteral("DELETE FROM form_tables WHERE id = ?"), {tableId});
}

// The id breaks ties between names that differ only in ASCII case, which keeps the order
// repeatable. loadAxisSnapshots sorts its tables in the same way.
QList<FormTableRecord> loadTablesOn(LocalDatabase &db, qint64 formId)
{
    QList<FormTableRecord> out;
    for (const SqlRow &r : db.rawQuery(QStringLiteral("SELECT id, form_id, table_name, title, fixed_columns, fixed_rows, "
                                                      "float_type, scan FROM form_tables WHERE form_id = ? "
                                                      "ORDER BY table_name COLLATE NOCASE, id"),
                                       {formId}))
        out.append(tableFromRow(r));
    return out;
}

// Lets a NULL formula or condition go into the exported line as empty text.
QString sqlText(const SqlRow &r, const char *column)
{
    return r.isNull(column) ? QString() : r.value(column).toString();
}

} // namespace

LocalReportFormsRepository::LocalReportFormsRepository(std::shared_ptr<LocalDatabase> main, QString applicationRoot)
    : _main(std::move(main)), _applicationRoot(std::move(applicationRoot))
{
}

// Forms that share a sort number come in id order, so the list does not change between calls.
QList<FormRecord> LocalReportFormsRepository::loadForms()
{
    QList<FormRecord> out;
    for (const SqlRow &r : _main->rawQuery(
             QStringLiteral("SELECT id, form_name, title, sort, calculated, content_hash FROM forms ORDER BY sort, id")))
        out.append(formFromRow(r));
    return out;
}

std::optional<qint64> LocalReportFormsRepository::formIdByName(const QString &formName)
{
    // SQLite's own UPPER folds ASCII letters only, while QString::toUpper covers Unicode. For a
    // Cyrillic name the match therefore rests on the name having been stored in upper case, as
    // insertFormOn and updateForm do.
    const SqlRows rows = _main->rawQuery(QStringLiteral("SELECT id FROM forms WHERE UPPER(form_name) = ? LIMIT 1"),
                                         {formName.toUpper()});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().toInt("id");
}

qint64 LocalReportFormsRepository::insertForm(bool calculated, const QString &formName, const QString &title)
{
    // The highest sort is read and the new row written in one transaction, so another writer
    // cannot take the same number in between.
    return _main->transaction([&](LocalDatabase &tx) { return insertFormOn(tx, calculated, formName, title); });
}

void LocalReportFormsRepository::updateForm(const FormRecord &form)
{
    // The count of updated rows doubles as the existence check, which saves a query. Sort and
    // content_hash are not written here; a new order goes through reorderForms.
    if (_main->rawUpdate(QStringLiteral("UPDATE forms SET form_name = ?, title = ?, calculated = ? WHERE id = ?"),
                         {form.formName.toUpper(), form.title, form.calculated ? 1 : 0, form.id})
        == 0)
        throw formNotFound(form.id);
}

void LocalReportFormsRepository::deleteForm(qint64 formId)
{
    // The check, the tables and the form share one transaction, so a failure at any table leaves
    // the whole form in place.
    _main->transaction([&](LocalDatabase &tx) {
        requireForm(tx, formId);
        for (const FormTableRecord &t : loadTablesOn(tx, formId))
            deleteTableOn(tx, t.id);
        tx.rawDelete(QStringLiteral("DELETE FROM forms WHERE id = ?"), {formId});
    });
}

// Accepts only a full permutation of the existing ids. Validation comes before the transaction, so
// a rejected list changes nothing.
void LocalReportFormsRepository::reorderForms(const QList<qint64> &orderedIds)
{
    QSet<qint64> existing;
    for (const FormRecord &f : loadForms())
        existing.insert(f.id);
    // The set drops repeats, which the size comparison then reveals: for forms 1, 2 and 3, the
    // list 1, 1, 2 has three entries but only two distinct ids. A list such as 1, 2, 9 passes that
    // test and is caught by the comparison of the sets.
    const QSet<qint64> given(orderedIds.begin(), orderedIds.end());
    if (orderedIds.size() != existing.size() || given.size() != orderedIds.size())
        throw formatError(QStringLiteral("orderedIds must list each form once"));
    if (given != existing)
        throw formatError(QStringLiteral("orderedIds must match existing forms"));
    // Sort becomes the position in the list, from 0 without gaps, so gaps left by deleted forms
    // are closed too.
    _main->transaction([&](LocalDatabase &tx) {
        for (qsizetype i = 0; i < orderedIds.size(); ++i)
            tx.rawUpdate(QStringLiteral("UPDATE forms SET sort = ? WHERE id = ?"), {qint64(i), orderedIds[i]});
    });
}

// An unknown form throws, so an empty list means a form that exists and has no tables.
QList<FormTableRecord> LocalReportFormsRepository::loadTables(qint64 formId)
{
    requireForm(*_main, formId);
    return loadTablesOn(*_main, formId);
}

qint64 LocalReportFormsRepository::insertTable(bool floatType, qint64 formId, qint64 scan, const QString &tableName,
                                               const QString &title, qint64 fixedColumns, qint64 fixedRows)
{
    requireForm(*_main, formId);
    return insertTableOn(*_main, floatType, formId, scan, tableName, title, fixedColumns, fixedRows);
}

void LocalReportFormsRepository::updateTable(const FormTableRecord &t)
{
    // The update below matches no row for an unknown id and would pass silently, hence the check.
    // It does not write formId, so a table cannot be moved to another form this way.
    requireTable(*_main, t.id);
    _main->rawUpdate(QStringLiteral("UPDATE form_tables SET table_name = ?, title = ?, fixed_columns = ?, fixed_rows = ?, "
                                    "float_type = ?, scan = ? WHERE id = ?"),
                     {t.tableName, t.title, t.fixedColumns, t.fixedRows, t.floatType ? 1 : 0, t.scan, t.id});
}

void LocalReportFormsRepository::deleteTable(qint64 tableId)
{
    // The existence check runs inside the transaction, so an unknown id throws before anything is
    // deleted.
    _main->transaction([&](LocalDatabase &tx) {
        requireTable(tx, tableId);
        deleteTableOn(tx, tableId);
    });
}

// Each table found is deleted in a transaction of its own, so a failure midway keeps the deletions
// already made. A name with no table is passed over, a name given twice finds nothing the second
// time, and if several tables of the form share a name, all of them go.
void LocalReportFormsRepository::deleteTablesByNames(qint64 formId, const QStringList &tableNames)
{
    for (const QString &name : tableNames)
        for (const SqlRow &r : _main->rawQuery(
                 QStringLiteral("SELECT id FROM form_tables WHERE form_id = ? AND table_name = ?"), {formId, name}))
            deleteTable(r.toInt("id"));
}

QList<TableRowRecord> LocalReportFormsRepository::loadRows(qint64 tableId)
{
    requireTable(*_main, tableId);
    QList<TableRowRecord> out;
    for (const SqlRow &r : _main->rawQuery(QStringLiteral("SELECT table_id, row_index, height, is_custom, custom_type, "
                                                          "comment FROM table_rows WHERE table_id = ? ORDER BY row_index"),
                                           {tableId}))
        out.append(axisFromRow<TableRowRecord>(r, "row_index", "height"));
    return out;
}

QList<TableColumnRecord> LocalReportFormsRepository::loadColumns(qint64 tableId)
{
    requireTable(*_main, tableId);
    QList<TableColumnRecord> out;
    for (const SqlRow &r : _main->rawQuery(QStringLiteral("SELECT table_id, col_index, width, is_custom, custom_type, "
                                                          "comment FROM table_columns WHERE table_id = ? ORDER BY col_index"),
                                           {tableId}))
        out.append(axisFromRow<TableColumnRecord>(r, "col_index", "width"));
    return out;
}

QList<TableTitleCell> LocalReportFormsRepository::loadTitles(qint64 tableId)
{
    requireTable(*_main, tableId);
    QList<TableTitleCell> out;
    for (const SqlRow &r : _main->rawQuery(
             QStringLiteral("SELECT table_id, row_index, col_index, merge_to_row, merge_to_col, font_name, font_size, "
                            "font_bold, font_italic, align_vertical, align_horizontal, orientation, indent, text "
                            "FROM table_titles WHERE table_id = ? ORDER BY row_index, col_index"),
             {tableId}))
        out.append(titleFromRow(r));
    return out;
}

void LocalReportFormsRepository::upsertRow(const TableRowRecord &row)
{
    requireTable(*_main, row.tableId);
    // On a key conflict SQLite deletes the old row and inserts a new one, so a column left out of
    // this statement would fall back to its default instead of keeping its value. The record must
    // therefore be complete.
    _main->rawInsert(QStringLiteral("INSERT OR REPLACE INTO table_rows (table_id, row_index, height, is_custom, "
                                    "custom_type, comment) VALUES (?, ?, ?, ?, ?, ?)"),
                     {row.tableId, row.rowIndex, row.height, row.isCustom ? 1 : 0, storedCustomType(row.customType),
                      row.comment});
}

void LocalReportFormsRepository::upsertColumn(const TableColumnRecord &c)
{
    requireTable(*_main, c.tableId);
    _main->rawInsert(QStringLiteral("INSERT OR REPLACE INTO table_columns (table_id, col_index, width, is_custom, "
                                    "custom_type, comment) VALUES (?, ?, ?, ?, ?, ?)"),
                     {c.tableId, c.colIndex, c.width, c.isCustom ? 1 : 0, storedCustomType(c.customType), c.comment});
}

void LocalReportFormsRepository::upsertTitle(const TableTitleCell &t)
{
    requireTable(*_main, t.tableId);
    _main->rawInsert(kInsertTitle, {t.tableId, t.rowIndex, t.colIndex, t.mergeToRow, t.mergeToCol, t.fontName, t.fontSize,
                                    t.fontBold ? 1 : 0, t.fontItalic ? 1 : 0, t.alignVertical, t.alignHorizontal,
                                    t.orientation, t.indent, t.text});
}

// Matches only the cell where a title starts. A position that is merely covered by a merged title
// finds no row, and nothing is deleted.
void LocalReportFormsRepository::deleteTitle(qint64 tableId, qint64 rowIndex, qint64 colIndex)
{
    requireTable(*_main, tableId);
    _main->rawDelete(QStringLiteral("DELETE FROM table_titles WHERE table_id = ? AND row_index = ? AND col_index = ?"),
                     {tableId, rowIndex, colIndex});
}

// Collects the form with its tables in the order of loadTables. The form's id, sort and content
// hash are not carried over, so the result can be imported into another database, where
// importFormOn finds or creates the form by name.
FrsFormData LocalReportFormsRepository::exportForm(qint64 formId)
{
    const SqlRows rows = _main->rawQuery(
        QStringLiteral("SELECT id, form_name, title, sort, calculated, content_hash FROM forms WHERE id = ?"), {formId});
    if (rows.isEmpty())
        throw formNotFound(formId);
    const FormRecord form = formFromRow(rows.first());
    FrsFormData out;
    out.formName = form.formName;
    out.title = form.title;
    out.calculated = form.calculated;
    for (const FormTableRecord &t : loadTables(formId)) {
        FrsTableData table;
        table.name = t.tableName;
        table.title = t.title;
        table.fixedColumns = t.fixedColumns;
        table.fixedRows = t.fixedRows;
        table.floatType = t.floatType;
        table.scan = t.scan;
        // The custom type travels as its database text, and importFormOn writes that text back
        // without converting it. Both directions therefore depend on customRowTypeDbValue keeping
        // its values.
        for (const TableRowRecord &r : loadRows(t.id))
            table.rows.append({r.rowIndex, r.height, r.isCustom, r.customType ? customRowTypeDbValue(*r.customType) : QString(),
                               r.comment});
        for (const TableColumnRecord &c : loadColumns(t.id))
            table.columns.append({c.colIndex, c.width, c.isCustom, c.customType ? customRowTypeDbValue(*c.customType) : QString(),
                                  c.comment});
        // A file's titles belong to the table they stand in, not to this one's id.
        for (TableTitleCell h : loadTitles(t.id)) {
            h.tableId = 0;
            table.titles.append(std::move(h));
        }
        out.tables.append(table);
    }
    return out;
}

FormImportOutcome LocalReportFormsRepository::importForm(const FrsFormData &form)
{
    // This variant commits the structure by itself; a caller with further writes that must succeed
    // or fail together with it uses importFormOn in its own transaction.
    return _main->transaction([&](LocalDatabase &tx) { return importFormOn(tx, form); });
}

// Runs inside the caller's transaction and opens none. The form and its tables are matched by name
// and keep their ids, while the rows, columns and titles of each table in the file are replaced as
// a whole. Tables the file does not contain stay untouched and are only reported, which leaves
// their fate to the caller.
FormImportOutcome LocalReportFormsRepository::importFormOn(LocalDatabase &tx, const FrsFormData &form)
{
    {
        FormImportOutcome outcome;
        // A plain comparison is enough here because stored names are already in upper case.
        const SqlRows found = tx.rawQuery(QStringLiteral("SELECT id FROM forms WHERE form_name = ?"), {form.formName.toUpper()});
        if (!found.isEmpty()) {
            outcome.formId = found.first().toInt("id");
            // An existing form keeps its sort and so its place in the list, while a new one is
            // added at the end.
            tx.rawUpdate(QStringLiteral("UPDATE forms SET title = ?, calculated = ? WHERE id = ?"),
                         {form.title, form.calculated ? 1 : 0, outcome.formId});
        } else {
            outcome.formId = insertFormOn(tx, form.calculated, form.formName, form.title);
        }
        QList<QPair<QString, qint64>> existing;
        for (const SqlRow &r : tx.rawQuery(QStringLiteral("SELECT id, table_name FROM form_tables WHERE form_id = ?"),
                                           {outcome.formId}))
            existing.append({r.toString("table_name"), r.toInt("id")});
        // Holds the names met in the file, for the search for orphaned tables at the end.
        QSet<QString> inFile;
        for (const FrsTableData &t : form.tables) {
            inFile.insert(t.name);
            std::optional<qint64> tableId;
            for (const auto &[name, id] : existing)
                if (name == t.name) {
                    tableId = id;
                    break;
                }
            if (tableId) {
                tx.rawUpdate(QStringLiteral("UPDATE form_tables SET title = ?, fixed_columns = ?, fixed_rows = ?, "
                                            "float_type = ?, scan = ? WHERE id = ?"),
                             {t.title, t.fixedColumns, t.fixedRows, t.floatType ? 1 : 0, t.scan, *tableId});
            } else {
                tableId = insertTableOn(tx, t.floatType, outcome.formId, t.scan, t.name, t.title, t.fixedColumns, t.fixedRows);
                // Adding the new table to the list lets a second entry of the same name in the
                // file find it: that entry updates the same id and its structure replaces the
                // first one, and no second table is created.
                existing.append({t.name, *tableId});
            }
            // The old structure has to go first, because replacing by index would leave leftovers:
            // when a table of 10 rows is imported with 8, rows 9 and 10 would remain.
            deleteTableStructureOn(tx, *tableId);
            QList<QVariantList> rows, columns, titles;
            for (const FrsRowData &r : t.rows)
                rows.append({*tableId, r.index, r.size, r.isCustom ? 1 : 0, r.customType, r.comment});
            for (const FrsColumnData &c : t.columns)
                columns.append({*tableId, c.index, c.size, c.isCustom ? 1 : 0, c.customType, c.comment});
            for (const TableTitleCell &h : t.titles)
                titles.append({*tableId, h.rowIndex, h.colIndex, h.mergeToRow, h.mergeToCol, h.fontName, h.fontSize,
                               h.fontBold ? 1 : 0, h.fontItalic ? 1 : 0, h.alignVertical, h.alignHorizontal, h.orientation,
                               h.indent, h.text});
            // Binding is by position, so the lists filled above must follow the column order named
            // in these statements.
            tx.executeBatch(QStringLiteral("INSERT OR REPLACE INTO table_rows (table_id, row_index, height, is_custom, "
                                           "custom_type, comment) VALUES (?, ?, ?, ?, ?, ?)"),
                            rows);
            tx.executeBatch(QStringLiteral("INSERT OR REPLACE INTO table_columns (table_id, col_index, width, is_custom, "
                                           "custom_type, comment) VALUES (?, ?, ?, ?, ?, ?)"),
                            columns);
            tx.executeBatch(kInsertTitle, titles);
        }
        // Tables inserted by this run are in the list as well, but their names are in the file, so
        // only older ones are reported. If the database has A and C and the file has A and B, the
        // result is C.
        for (const auto &[name, id] : existing)
            if (!inFile.contains(name))
                outcome.orphanedTables.append(name);
        return outcome;
    }
}

QString LocalReportFormsRepository::exportFormFileContent(qint64 formId)
{
    return FrsFileService().buildFileContent(exportForm(formId));
}

// Writes one line per condition, joined by CRLF with none after the last; a form without
// conditions gives an empty string. Sorting by table id, row and column keeps the text the same
// for the same data.
QString LocalReportFormsRepository::buildCalculatedFormulasExportString(qint64 formId)
{
    const SqlRows form = _main->rawQuery(QStringLiteral("SELECT form_name FROM forms WHERE id = ?"), {formId});
    if (form.isEmpty())
        throw formNotFound(formId);
    const QString formName = form.first().toString("form_name");
    QStringList lines;
    for (const SqlRow &r : _main->rawQuery(
             QStringLiteral("SELECT ft.table_name AS table_name, cc.row_index, cc.column_index, cc.calc_type, cc.formula, "
                            "cc.condition_text, cc.koeff, cc.country, cc.average, cc.types FROM calculation_conditions cc "
                            "INNER JOIN form_tables ft ON ft.id = cc.table_id WHERE ft.form_id = ? "
                            "ORDER BY ft.id, cc.row_index, cc.column_index"),
             {formId})) {
        CalculatedFormulasLegacyFormat::LineValues v;
        v.formName = formName;
        v.tableName = r.toString("table_name");
        v.rowIndex = r.toInt("row_index");
        v.columnIndex = r.toInt("column_index");
        // The text uses its own codes for the calculation type, and the import converts them back
        // with calcTypeLegacyFileToDb. A new type needs an entry in both directions.
        v.calcType = CalculatedFormulasLegacyFormat::calcTypeDbToLegacyFile(r.toString("calc_type"));
        v.formula = sqlText(r, "formula");
        v.conditionText = sqlText(r, "condition_text");
        v.koeff = r.toInt("koeff");
        v.country = r.toInt("country");
        v.average = r.toInt("average");
        // NULL is written as an asterisk, and the import stores an asterisk for a blank field too,
        // so a NULL comes back as an asterisk after export and import.
        v.types = r.isNull("types") ? QStringLiteral("*") : r.value("types").toString();
        lines.append(CalculatedFormulasLegacyFormat::formatLine(v));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Replaces the conditions of the form with those in the text. Deleting and inserting share one
// transaction, so a line that cannot be parsed throws and the previous conditions stay as they
// were.
void LocalReportFormsRepository::importCalculatedFormulasFromLegacyText(qint64 formId, const QString &text)
{
    _main->transaction([&](LocalDatabase &tx) {
        const SqlRows form = tx.rawQuery(QStringLiteral("SELECT form_name FROM forms WHERE id = ?"), {formId});
        if (form.isEmpty())
            throw formNotFound(formId);
        const QString formName = form.first().toString("form_name");
        QHash<QString, qint64> tables;
        for (const SqlRow &r : tx.rawQuery(QStringLiteral("SELECT id, table_name FROM form_tables WHERE form_id = ?"), {formId}))
            tables.insert(r.toString("table_name"), r.toInt("id"));
        // Covers the tables of the form whether or not the text mentions them, so a table without
        // lines in the text ends up with no conditions.
        for (qint64 id : tables)
            tx.rawDelete(QStringLiteral("DELETE FROM calculation_conditions WHERE table_id = ?"), {id});
        // In a CRLF text each piece but the last still ends in a carriage return, and the parser
        // receives it that way.
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto parsed = CalculatedFormulasLegacyFormat::tryParseLine(lines[i]);
            if (!parsed) {
                // A line that fails to parse is tolerated if it is blank, such as the piece after
                // a final line break. Anything else is an error, reported with a line number
                // counted from 1.
                QString bare = lines[i];
                bare.remove(u'\r');
                if (bare.trimmed().isEmpty())
                    continue;
                throw formatError(QStringLiteral("Строка %1: неверный формат условия расчёта").arg(i + 1));
            }
            // Lines for other forms or unknown tables are skipped without an error, so a text
            // covering several forms can be imported one form at a time. The line's form name may
            // be in any case, while the table name must match exactly, since it is a hash key.
            if (parsed->formName.toUpper() != formName || !tables.contains(parsed->tableName))
                continue;
            tx.rawInsert(QStringLiteral("INSERT OR REPLACE INTO calculation_conditions (table_id, row_index, column_index, "
                                        "calc_type, formula, condition_text, koeff, country, types, average) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {tables.value(parsed->tableName), parsed->rowIndex, parsed->columnIndex,
                          CalculatedFormulasLegacyFormat::calcTypeLegacyFileToDb(parsed->calcType), parsed->formula,
                          CalculatedFormulasLegacyFormat::conditionFromFile(parsed->conditionText), parsed->koeff,
                          parsed->country, parsed->types.trimmed().isEmpty() ? QStringLiteral("*") : parsed->types,
                          parsed->average});
        }
    });
}

QString LocalReportFormsRepository::computeFormStructureHash(qint64 formId)
{
    // Without this check an unknown id would produce the hash of an empty table list, which looks
    // like a valid result. The hash is computed from the current structure; the stored
    // content_hash is neither read nor written.
    requireForm(*_main, formId);
    return FormStructureHashService(*_main).computeFormHash(formId);
}

FormFrsImportPlan LocalReportFormsRepository::planFrsImportFromFile(const QString &path, std::optional<int> year,
                                                                    const QString &yearDir)
{
    // The service keeps references to the database and to this object, and it lives only for this
    // call.
    return FormFrsImportService(*_main, *this).planFromFile(path, year, yearDir);
}

FormFrsImportResult LocalReportFormsRepository::applyFrsImport(const FormFrsImportPlan &plan, const QString &backupDir,
                                                               bool wipeConfirmed, std::optional<int> year,
                                                               const QString &yearDir)
{
    // No transaction is opened here: the import also changes the user data files, which a
    // transaction on the main database does not cover.
    return FormFrsImportService(*_main, *this).apply(plan, backupDir, wipeConfirmed, year, yearDir);
}

std::optional<FormDataMigrationMap> LocalReportFormsRepository::buildMigrationMapForExport(qint64 formId,
                                                                                           const QString &formName)
{
    // An empty application root selects the journal store's default constructor; otherwise the
    // journal is tied to that root.
    AxisMutationJournalStore journal = _applicationRoot.isEmpty() ? AxisMutationJournalStore()
                                                                  : AxisMutationJournalStore(_applicationRoot);
    FormStructureHashService hashes(*_main);
    // The journal and the hash service are locals declared before the generator, so they outlive
    // it. An empty result means that no map was built for the form.
    return FormDataMigrationGenerator(journal, hashes).tryBuildForForm(formId, formName);
}
