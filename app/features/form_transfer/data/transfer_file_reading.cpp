/*
 * Reads a transfer file against the catalogue: the ids or names come from the tables first, then
 * the text is parsed and matched, with layouts fetched through a callback when the matcher asks
 * for them.
 */
#include "features/form_transfer/data/transfer_file_reading.h"

#include "features/form_transfer/data/transfer_cell_tables.h"
#include "shared/data/form_data_file_codec.h"

TransferFormFile readTransferFormFile(TransferCellTables &tables, TransferFileTableResolver &resolve, qint64 formId,
                                      const QString &formName, const QString &text, bool formFieldIsId, int year)
{
    TransferFormFile file;
    // The ids must be loaded before the cells, because the matching below is given this same list.
    file.tableIds = tables.loadTableIdsForForm(formId);
    file.cells = transferFileCellsForForm(
        parseFormDataFileText(text), formId, formName, file.tableIds,
        [&tables](qint64 id) { return tables.loadTableLayout(id); }, formFieldIsId, year, resolve);
    return file;
}

TransferHospitalFile readTransferHospitalFile(TransferCellTables &tables, TransferFileTableResolver &resolve,
                                              const QSet<QString> &chosenFormNamesUpper, const QString &text,
                                              bool formFieldIsId, int year)
{
    TransferHospitalFile file;
    // All forms go in, not just the chosen ones, since the matcher gets the chosen names
    // separately in upper case.
    for (const FormDataFormSummary &f : tables.loadAllFormSummaries())
        file.formNames.insert(f.id, f.formName);
    file.cells = transferFileCellsForHospital(
        parseFormDataFileText(text), file.formNames, chosenFormNamesUpper, formFieldIsId, year,
        [&tables](qint64 id) { return tables.loadTableLayout(id); }, resolve);
    return file;
}
