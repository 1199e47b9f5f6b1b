/*
 * Figures and structure take separate paths here: cell values come from _cells as a keyed map and
 * are turned into sorted records, while the other answers are fetched through _client and handed
 * to the wire functions for parsing. Nothing is cached, so each call asks its source again. _cells
 * must be set before either cell method is called.
 */
#include "features/form_printing/data/remote_form_data_print_repository.h"

#include "shared/data/form_table_cell_coordinates.h"
#include "features/form_printing/data/form_data_print_wire.h"
#include "shared/data/json_holder.h"
#include "shared/api/orvanta_api_client.h"

#include <algorithm>
#include <utility>

namespace paths = form_data_print_paths;

namespace {

QList<FormPrintCellRecord> printRecordsFromStorageMap(const CellValueMap &values)
{
    QList<FormPrintCellRecord> out;
    // The parsed key holds the column first and the row second, while the record takes the row
    // first, hence the swap. An entry whose key does not parse is left out.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (const auto key = parseCellValueKey(it.key()))
            out.append(FormPrintCellRecord{key->second, key->first, it.value()});
    // Gives the row-then-column order that the local store gets from its SQL, so that equal
    // figures yield the same checksum from either store. Cells (2,1), (1,10), (1,9) become (1,9),
    // (1,10), (2,1).
    std::sort(out.begin(), out.end(), [](const FormPrintCellRecord &a, const FormPrintCellRecord &b) {
        return std::make_pair(a.row, a.column) < std::make_pair(b.row, b.column);
    });
    return out;
}

} // namespace

QList<FormPrintCellRecord> RemoteFormDataPrintRepository::loadOrderedCellRecords(qint64 hospitalId, qint64 tableId,
                                                                                int year)
{
    return printRecordsFromStorageMap(_cells->loadCellValues(hospitalId, tableId, year));
}

QList<FormPrintCellRecord> RemoteFormDataPrintRepository::loadOrderedSummaryCellRecords(qint64 summaryReportId,
                                                                                       qint64 tableId, int year)
{
    return printRecordsFromStorageMap(_cells->loadSummaryCellValues(summaryReportId, tableId, year));
}

QList<FormPrintTableMeta> RemoteFormDataPrintRepository::loadFormTablesForPrint(qint64 formId)
{
    return formPrintTablesFromAnswer(*_client.getValue(paths::reportFormTables(formId)));
}

QList<TableTitleCell> RemoteFormDataPrintRepository::loadTableTitlesForExcelExport(qint64 tableId)
{
    return tableTitlesForExcelFromAnswer(*_client.getValue(paths::reportFormTableStructure(tableId)));
}

QList<FillPresenceTableMeta> RemoteFormDataPrintRepository::loadFillPresenceCatalog()
{
    return fillPresenceCatalogFromAnswer(*_client.getValue(paths::fillPresenceCatalog()));
}

FilledCellCountsByHospital RemoteFormDataPrintRepository::loadFilledCellCountsByHospital(int year)
{
    return filledCellCountsFromAnswer(
        *_client.getValue(paths::fillPresenceFilledCounts(), {{QStringLiteral("year"), QString::number(year)}}));
}
