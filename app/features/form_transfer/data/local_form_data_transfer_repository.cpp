/*
 * Reads transfer files into cell values, stores them over the year's values, and writes an
 * organisation's stored year back out as file text. Names of forms and tables come from the main
 * database, the figures from the user data one. Each import reads the whole file and logs its
 * refused cells before it writes, so a file with nothing to store returns with the data untouched.
 * Imports of a single table write through the shared cell tables, while those of a form or an
 * organisation run a transaction here.
 */
#include "features/form_transfer/data/local_form_data_transfer_repository.h"

#include "shared/data/sql_id_list.h"
#include "features/form_transfer/data/transfer_file_reading.h"
#include "core/database/local_database.h"
#include "core/utils/legacy_text.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/data/local_stored_data_table.h"
#include "shared/data/strict_sql_columns.h"
#include "shared/services/logging/app_logger.h"

#include <QHash>
#include <QStringList>

using namespace strict_sql_columns;

namespace {

// The tag of data entry's log lines: a transfer file is loaded from its screens.
const QString kLogTag = QStringLiteral("FormDataEntry");

void logNothingImported(const QString &what)
{
    AppLogger::instance().info(QStringLiteral("%1: в файле нет ни одной подходящей строки, данные не изменены").arg(what),
                               kLogTag);
}

// Does nothing when no cell was refused, so the imports call it without testing first.
void logRefused(const QString &what, const TransferFileImportReport &report)
{
    if (!report.refusedCells.isEmpty())
        AppLogger::instance().warning(what + QStringLiteral(": ") + report.refusalText(), kLogTag);
}

} // namespace

// The id settles the order of tables whose names differ only in case, so the list comes out the
// same each time.
QList<FormDataTableSummary> LocalFormDataTransferRepository::tablesOfForm(qint64 formId)
{
    QList<FormDataTableSummary> out;
    for (const SqlRow &row : _main.rawQuery(QStringLiteral("SELECT id, form_id, table_name, title\nFROM form_tables\n"
                                                           "WHERE form_id = ?\nORDER BY table_name COLLATE NOCASE, id\n"),
                                            {formId}))
        out.append(FormDataTableSummary{intOf(row, "id"), textOf(row, "table_name"), textOf(row, "title")});
    return out;
}

// Gives a look-up from a file line's form and table fields to a table id. It captures this
// repository, so it must not outlive it; the imports keep it local to the call.
TransferFileTableResolver LocalFormDataTransferRepository::tableResolver(bool formFieldIsId)
{
    return TransferFileTableResolver([this, formFieldIsId](const QString &form,
                                                           const QString &table) -> std::optional<qint64> {
        if (formFieldIsId) {
            bool ok = false;
            // The field must be a whole number once trimmed: " 12 " looks among the tables of form
            // 12, while "12a" gives no table and raises no error.
            const qint64 formId = form.trimmed().toLongLong(&ok);
            return ok ? transferFileTableAmong(tablesOfForm(formId), table) : std::nullopt;
        }
        // By name, the form is trimmed and compared in upper case, but the table name must match
        // exactly as the file gives it.
        const SqlRows rows = _main.rawQuery(
            QStringLiteral("SELECT ft.id FROM form_tables ft INNER JOIN forms f ON f.id = ft.form_id WHERE "
                           "UPPER(f.form_name) = UPPER(?) AND ft.table_name = ? LIMIT 1"),
            {form.trimmed(), table});
        if (rows.isEmpty())
            return std::nullopt;
        return intOf(rows[0], "id");
    });
}

TransferFileImportReport LocalFormDataTransferRepository::importTableFromOvtText(
    qint64 hospitalId, const std::optional<FormTableLayoutForEntry> &layout, qint64 tableId, const QString &text,
    bool formFieldIsId, int year)
{
    // A file none of whose lines fits the table (another table's, another
    // year's) replaces nothing: the stored values are not thrown away.
    TransferFileTableResolver resolve = tableResolver(formFieldIsId);
    TransferFileImportReport report;
    // Accepted cells are returned, while refused ones are collected in the report through the
    // pointer; both have to be looked at before anything is written.
    const CellValueMap cells =
        transferFileCellsForTable(parseFormDataFileText(text), layout, tableId, year, resolve, &report.refusedCells);
    logRefused(QStringLiteral("Подгрузка таблицы"), report);
    // A single refused cell stops the import of this table: with 40 good cells and one refused,
    // none is written and the report names the refused one.
    if (!report.refusedCells.isEmpty())
        return report;
    if (cells.isEmpty()) {
        logNothingImported(QStringLiteral("Подгрузка таблицы"));
        return report;
    }
    _cells->replaceCellValuesForTable(cells, hospitalId, tableId, year);
    // Set only after the replacement has returned, so a failure thrown there never leaves a report
    // that counts the table as stored.
    report.tables = 1;
    return report;
}

// Takes the same steps as the import of an organisation's table, with the same refusals; only the
// destination differs, the values of a summary report. A change to the rules of one is likely to
// be needed in the other.
TransferFileImportReport LocalFormDataTransferRepository::importSummaryTableFromLegacyText(
    const std::optional<FormTableLayoutForEntry> &layout, qint64 summaryReportId, qint64 tableId, const QString &text,
    bool formFieldIsId, int year)
{
    TransferFileTableResolver resolve = tableResolver(formFieldIsId);
    TransferFileImportReport report;
    const CellValueMap cells =
        transferFileCellsForTable(parseFormDataFileText(text), layout, tableId, year, resolve, &report.refusedCells);
    logRefused(QStringLiteral("Подгрузка сводной таблицы"), report);
    if (!report.refusedCells.isEmpty())
        return report;
    if (cells.isEmpty()) {
        logNothingImported(QStringLiteral("Подгрузка сводной таблицы"));
        return report;
    }
    _cells->replaceSummaryCellValuesForTable(cells, summaryReportId, tableId, year);
    report.tables = 1;
    return report;
}

TransferFileImportReport LocalFormDataTransferRepository::importFormFromOvtText(qint64 formId, const QString &formName,
                                                                                qint64 hospitalId, const QString &text,
                                                                                bool formFieldIsId, int year)
{
    TransferFileTableResolver resolve = tableResolver(formFieldIsId);
    // The reading gives the table ids to replace and, apart from them, the values by table, the
    // refused cells and the tables they belong to. Nothing is written yet.
    const auto [tableIds, cells] = readTransferFormFile(*_cells, resolve, formId, formName, text, formFieldIsId, year);
    TransferFileImportReport report;
    report.refusedCells = cells.refused;
    logRefused(QStringLiteral("Подгрузка формы %1").arg(formName), report);
    // Lines outside the data area are only counted in the log; unlike refused cells, they hold no
    // table back.
    if (cells.skipped > 0)
        AppLogger::instance().info(
            QStringLiteral("Подгрузка формы %1: пропущено строк вне области данных: %2").arg(formName).arg(cells.skipped),
            kLogTag);
    if (!cells.any()) {
        logNothingImported(QStringLiteral("Подгрузка формы %1").arg(formName));
        return report;
    }
    // The whole form in one transaction: replaced together or not at all; a
    // table that refuses the file's figures keeps its own.
    _userData.transaction([&](LocalDatabase &tx) {
        // The loop goes by the table ids and not by the values read: a table with no values in the
        // file is passed the empty map that value() gives, so it is replaced as well and does not
        // keep old figures beside the new ones.
        for (qint64 id : tableIds)
            if (!cells.refusedTables.contains(id))
                replaceStoredDataTableOn(tx, cells.values.value(id), hospitalId, id, year);
    });
    // Five tables with two refused give 3. The count agrees with the writes above as long as the
    // refused tables are among the table ids.
    report.tables = int(tableIds.size() - cells.refusedTables.size());
    return report;
}

TransferFileImportReport LocalFormDataTransferRepository::importHospitalFromOvtText(
    bool limitClearToChosenForms, qint64 hospitalId, const QSet<QString> &chosenFormNamesUpper, const QString &text,
    bool formFieldIsId, int year)
{
    TransferFileTableResolver resolve = tableResolver(formFieldIsId);
    const auto [formNames, cells] =
        readTransferHospitalFile(*_cells, resolve, chosenFormNamesUpper, text, formFieldIsId, year);
    TransferFileImportReport report;
    report.refusedCells = cells.refused;
    logRefused(QStringLiteral("Подгрузка учреждения"), report);
    // A file of which nothing is accepted (another year, other forms) clears
    // nothing: the organisation's figures are not lost to a wrong file.
    if (cells.order.isEmpty()) {
        logNothingImported(QStringLiteral("Подгрузка учреждения"));
        return report;
    }
    QList<qint64> clearedTables;
    // Both conditions are needed: with the flag set but no form chosen, the clear covers the
    // organisation's whole year, as without the flag.
    const bool limited = limitClearToChosenForms && !chosenFormNamesUpper.isEmpty();
    // The chosen names come in upper case, so the form names are trimmed and raised to match. The
    // table ids are gathered here, before the transaction opens, and tables with refused cells are
    // left out of the list.
    if (limited)
        for (auto it = formNames.cbegin(); it != formNames.cend(); ++it)
            if (chosenFormNamesUpper.contains(it.value().trimmed().toUpper()))
                for (qint64 id : _cells->loadTableIdsForForm(it.key()))
                    if (!cells.refusedTables.contains(id))
                        clearedTables.append(id);
    // The clear and every table's values in one transaction; the clear
    // spares the tables that refused the file's figures.
    const QList<qint64> kept(cells.refusedTables.cbegin(), cells.refusedTables.cend());
    _userData.transaction([&](LocalDatabase &tx) {
        // The ids are bound as one JSON text, whatever their number. With nothing refused the list
        // is empty and NOT IN holds for every table, so the whole year goes; with 4 and 9 refused,
        // those two stay. In the limited case an empty list issues no delete at all.
        if (!limited)
            tx.rawDelete(QStringLiteral("DELETE FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id NOT IN "
                                        "(SELECT value FROM json_each(?))"),
                         {hospitalId, year, jsonIds(kept)});
        else if (!clearedTables.isEmpty())
            tx.rawDelete(QStringLiteral("DELETE FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id IN "
                                        "(SELECT value FROM json_each(?))"),
                         {hospitalId, year, jsonIds(clearedTables)});
        // Must follow the clear, which would otherwise delete the values just written. Tables that
        // were cleared but are not in this order stay empty.
        for (qint64 id : cells.order)
            replaceStoredDataTableOn(tx, cells.values.value(id), hospitalId, id, year);
    });
    // Counts the tables written, not those cleared: clearing six and storing two gives 2.
    report.tables = int(cells.order.size());
    return report;
}

QByteArray LocalFormDataTransferRepository::exportHospitalOvdBytes(qint64 hospitalId, int year)
{
    // Names and figures are read through two separate databases, so they are joined here by table
    // id. The catalogue is read once, ahead of the cells, instead of once per cell.
    QHash<qint64, std::pair<QString, QString>> catalog;
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT ft.id AS table_id, f.form_name AS form_name, ft.table_name AS table_name FROM "
                            "form_tables ft INNER JOIN forms f ON f.id = ft.form_id"),
             {}))
        catalog.insert(intOf(row, "table_id"), {textOf(row, "form_name").trimmed(), textOf(row, "table_name").trimmed()});
    QList<FormDataFileCellLine> lines;
    // Sorted by table, then row, then column, so unchanged data gives its lines in the same order
    // on every export.
    for (const SqlRow &row : _userData.rawQuery(
             QStringLiteral("SELECT table_id, \"column\", \"row\", data, year FROM \"data\" WHERE hospital_id = ? AND "
                            "year = ? AND table_id <> -1 ORDER BY table_id, \"row\", \"column\""),
             {hospitalId, year})) {
        const auto it = catalog.constFind(intOf(row, "table_id"));
        // Figures of a table the catalogue does not list are left out, as there is no form or
        // table name to write for them.
        if (it == catalog.cend())
            continue;
        // The column goes in before the row, though the rows are sorted the other way round; both
        // are whole numbers, so a swap would go unnoticed by the compiler.
        lines.append(FormDataFileCellLine{numberOf(row, "data"), intOf(row, "year"), it->first, it->second,
                                          intOf(row, "column"), intOf(row, "row")});
    }
    return encodeCp1251Bytes(formatFormDataFileText(lines));
}
