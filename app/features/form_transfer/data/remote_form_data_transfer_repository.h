#pragma once

#include "features/form_transfer/data/form_data_transfer_store.h"
#include "features/form_transfer/data/transfer_cell_tables.h"
#include "features/form_transfer/domain/transfer_file_cells.h"

class OrvantaApiClient;

// The transfer store over the server: the file is read here, and what it
// gives is written table by table through the form data routes (by the form
// data store over the server), so an import is a sequence of requests, not
// one transaction.
class RemoteFormDataTransferRepository final : public FormDataTransferStore {
public:
    // cells: the cell tables over the same server.
    RemoteFormDataTransferRepository(OrvantaApiClient &client, std::shared_ptr<TransferCellTables> cells)
        : _client(client), _cells(std::move(cells))
    {
    }

    TransferFileImportReport importTableFromOvtText(qint64 hospitalId,
                                                    const std::optional<FormTableLayoutForEntry> &layout,
                                                    qint64 tableId, const QString &text, bool formFieldIsId,
                                                    int year) override;
    TransferFileImportReport importSummaryTableFromLegacyText(const std::optional<FormTableLayoutForEntry> &layout,
                                                              qint64 summaryReportId, qint64 tableId,
                                                              const QString &text, bool formFieldIsId,
                                                              int year) override;
    TransferFileImportReport importFormFromOvtText(qint64 formId, const QString &formName, qint64 hospitalId,
                                                   const QString &text, bool formFieldIsId, int year) override;
    TransferFileImportReport importHospitalFromOvtText(bool limitClearToChosenForms, qint64 hospitalId,
                                                       const QSet<QString> &chosenFormNamesUpper,
                                                       const QString &text, bool formFieldIsId, int year) override;
    QByteArray exportHospitalOvdBytes(qint64 hospitalId, int year) override;

private:
    TransferFileTableResolver tableResolver(bool formFieldIsId);

    OrvantaApiClient &_client;
    std::shared_ptr<TransferCellTables> _cells;
};
