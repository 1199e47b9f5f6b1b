#pragma once

#include "features/form_transfer/domain/transfer_file_cells.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class TransferCellTables;

// What a form's or an organisation's transfer file holds for the year's
// catalogue, read the same way by the local and the remote store; each then
// writes it its own way (locally in one transaction).
struct TransferFormFile {
    QList<qint64> tableIds;
    TransferFileFormCells cells;
};

TransferFormFile readTransferFormFile(TransferCellTables &tables, TransferFileTableResolver &resolve, qint64 formId,
                                      const QString &formName, const QString &text, bool formFieldIsId, int year);

struct TransferHospitalFile {
    // Every form of the catalogue by id.
    QMap<qint64, QString> formNames;
    TransferFileHospitalCells cells;
};

TransferHospitalFile readTransferHospitalFile(TransferCellTables &tables, TransferFileTableResolver &resolve,
                                              const QSet<QString> &chosenFormNamesUpper, const QString &text,
                                              bool formFieldIsId, int year);
