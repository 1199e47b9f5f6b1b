/*
 * Reads transfer files on this side and applies them to the server through the cell tables, and
 * builds an organisation's export file from the server's catalogue and values. Each import makes a
 * resolver that turns the file's form and table fields into a table id, lets the reading functions
 * sort cells into accepted and refused, and writes only accepted tables. Refused cells are handed
 * back in the report in each case. The organisation import clears old values before it writes new
 * ones, and that order must stay.
 */
#include "features/form_transfer/data/remote_form_data_transfer_repository.h"

#include "features/form_transfer/data/transfer_file_reading.h"
#include "core/utils/legacy_text.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "features/form_transfer/data/form_data_transfer_wire.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/data/json_holder.h"
#include "shared/data/form_data_file_codec.h"

#include <algorithm>
#include <tuple>

namespace paths = form_data_transfer_paths;

// Gives the reading functions a way to find a table id, either by form id or by form name. The
// returned resolver captures this, so it must not be used after the repository is gone.
TransferFileTableResolver RemoteFormDataTransferRepository::tableResolver(bool formFieldIsId)
{
    return TransferFileTableResolver([this, formFieldIsId](const QString &form,
                                                           const QString &table) -> std::optional<qint64> {
        if (formFieldIsId) {
            bool ok = false;
            const qint64 formId = form.trimmed().toLongLong(&ok);
            // A form field that is not a number names no table; otherwise the table is looked for
            // among those of that form.
            return ok ? transferFileTableAmong(_cells->loadTablesForForm(formId), table) : std::nullopt;
        }
        try {
            return tableIdFromLookupAnswer(*_client.getValue(
                paths::tableLookup(),
                {{QStringLiteral("formName"), form.trimmed()}, {QStringLiteral("tableName"), table}}));
        } catch (const std::exception &) {
            // A lookup that throws counts as no table found, the same answer as for an unreadable
            // form id, so the exception does not reach the import.
            return std::nullopt;
        }
    });
}

TransferFileImportReport RemoteFormDataTransferRepository::importTableFromOvtText(
    qint64 hospitalId, const std::optional<FormTableLayoutForEntry> &layout, qint64 tableId, const QString &text,
    bool formFieldIsId, int year)
{
    TransferFileTableResolver resolve = tableResolver(formFieldIsId);
    TransferFileImportReport report;
    const CellValueMap cells =
        transferFileCellsForTable(parseFormDataFileText(text), layout, tableId, year, resolve, &report.refusedCells);
    // One table is all or nothing: a single refused cell, or a file with no cells for this table,
    // leaves the stored values untouched. The count is set only once the replacement has returned.
    if (report.refusedCells.isEmpty() && !cells.isEmpty()) {
        _cells->replaceCellValuesForTable(cells, hospitalId, tableId, year);
        report.tables = 1;
    }
    return report;
}

TransferFileImportReport RemoteFormDataTransferRepository::importSummaryTableFromLegacyText(
    const std::optional<FormTableLayoutForEntry> &layout, qint64 summaryReportId, qint64 tableId, const QString &text,
    bool formFieldIsId, int year)
{
    TransferFileTableResolver resolve = tableResolver(formFieldIsId);
    TransferFileImportReport report;
    const CellValueMap cells =
        transferFileCellsForTable(parseFormDataFileText(text), layout, tableId, year, resolve, &report.refusedCells);
    // The same all-or-nothing rule as for an organisation's table, but the values go to the
    // summary report's cells.
    if (report.refusedCells.isEmpty() && !cells.isEmpty()) {
        _cells->replaceSummaryCellValuesForTable(cells, summaryReportId, tableId, year);
        report.tables = 1;
    }
    return report;
}

TransferFileImportReport RemoteFormDataTransferRepository::importFormFromOvtText(qint64 formId,
                                                                                 const QString &formName,
                                                                                 qint64 hospitalId,
                                                                                 const QString &text,
                                                                                 bool formFieldIsId, int year)
{
    TransferFileTableResolver resolve = tableResolver(formFieldIsId);
    const auto [tableIds, cells] = readTransferFormFile(*_cells, resolve, formId, formName, text, formFieldIsId, year);
    TransferFileImportReport report;
    report.refusedCells = cells.refused;
    // Without this return, a file with no accepted cells would go on to replace the form's tables
    // with empty maps.
    if (!cells.any())
        return report;
    // Goes over the form's tables, not just those the file has figures for: a table without any
    // gets an empty map as its replacement. Tables that refused a cell are skipped and keep their
    // values.
    for (qint64 id : tableIds)
        if (!cells.refusedTables.contains(id))
            _cells->replaceCellValuesForTable(cells.values.value(id), hospitalId, id, year);
    // Counts the tables replaced, including those given an empty map: 5 tables with 2 refused give
    // 3.
    report.tables = int(tableIds.size() - cells.refusedTables.size());
    return report;
}

// Replaces an organisation's values for a year in two passes: first the clearing, whose reach
// depends on the chosen forms and on refusals, then the writing of accepted tables.
TransferFileImportReport RemoteFormDataTransferRepository::importHospitalFromOvtText(
    bool limitClearToChosenForms, qint64 hospitalId, const QSet<QString> &chosenFormNamesUpper, const QString &text,
    bool formFieldIsId, int year)
{
    TransferFileTableResolver resolve = tableResolver(formFieldIsId);
    const auto [formNames, cells] =
        readTransferHospitalFile(*_cells, resolve, chosenFormNamesUpper, text, formFieldIsId, year);
    TransferFileImportReport report;
    report.refusedCells = cells.refused;
    // Nothing accepted: nothing cleared, as locally.
    if (cells.order.isEmpty())
        return report;
    // An empty choice does not limit anything, even with the flag set.
    const bool limited = limitClearToChosenForms && !chosenFormNamesUpper.isEmpty();
    // One call can clear everything only if no form is to be spared and no table refused; either
    // condition leads to the form-by-form path.
    if (!limited && cells.refusedTables.isEmpty()) {
        _cells->clearCellValuesForHospital(hospitalId, year);
    } else {
        // Form by form, so that the tables that refused the file's figures
        // keep theirs: a form holding one is emptied table by table.
        for (auto it = formNames.cbegin(); it != formNames.cend(); ++it) {
            // The stored form name is trimmed and upper-cased before the comparison, so the set
            // must hold upper-case names: " f30 " matches "F30".
            if (limited && !chosenFormNamesUpper.contains(it.value().trimmed().toUpper()))
                continue;
            const QList<qint64> ids = _cells->loadTableIdsForForm(it.key());
            // A form with no refusing table is cleared in a single call. With tables 4, 5 and 6
            // and a refusal in 5, the calls below clear 4 and 6 only.
            if (std::none_of(ids.cbegin(), ids.cend(), [&](qint64 id) { return cells.refusedTables.contains(id); })) {
                _cells->clearCellValuesForForm(it.key(), hospitalId, year);
                continue;
            }
            for (qint64 id : ids)
                if (!cells.refusedTables.contains(id))
                    _cells->clearCellValuesForTable(hospitalId, id, year);
        }
    }
    // Must follow the clearing, which would otherwise remove the figures just written. Only
    // accepted tables are in this list.
    for (qint64 id : cells.order)
        _cells->replaceCellValuesForTable(cells.values.value(id), hospitalId, id, year);
    report.tables = int(cells.order.size());
    return report;
}

QByteArray RemoteFormDataTransferRepository::exportHospitalOvdBytes(qint64 hospitalId, int year)
{
    // In the local store's order (table id, row, column), so that a file
    // written through the server has the same bytes as one written locally.
    QList<std::pair<qint64, FormDataFileCellLine>> ordered;
    // Walks the whole catalogue, with one request for each form's tables and one load of values
    // per table. The table id is kept beside each line only for sorting, since the line itself
    // carries names.
    for (const TransferCatalogItem &form : transferFormsFromAnswer(*_client.getValue(paths::reportForms()))) {
        for (const TransferCatalogItem &table :
             transferTablesFromAnswer(*_client.getValue(paths::reportFormTables(form.id)))) {
            const CellValueMap values = _cells->loadCellValues(hospitalId, table.id, year);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                if (const auto key = parseCellValueKey(it.key()))
                    ordered.append({table.id, FormDataFileCellLine{it.value(), year, form.name, table.name, key->first,
                                                                   key->second}});
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        // The row is compared before the column, so within a table row 1, column 9 comes before
        // row 2, column 1.
        return std::tie(a.first, a.second.row, a.second.column) < std::tie(b.first, b.second.row, b.second.column);
    });
    QList<FormDataFileCellLine> lines;
    lines.reserve(ordered.size());
    for (const auto &entry : ordered)
        lines.append(entry.second);
    // The text is encoded as Windows-1251, not UTF-8.
    return encodeCp1251Bytes(formatFormDataFileText(lines));
}
