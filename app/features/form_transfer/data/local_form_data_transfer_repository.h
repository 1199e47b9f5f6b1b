#pragma once

#include "features/form_transfer/data/form_data_transfer_store.h"
#include "features/form_transfer/data/transfer_cell_tables.h"
#include "features/form_transfer/domain/transfer_file_cells.h"

class LocalDatabase;

// The transfer store on the open year's databases. The imports of a form
// and of an organisation are one transaction each; a table's import writes
// through the form data store's replacement, with its refusal of fractions.
// It borrows both connections and never opens or closes one.
class LocalFormDataTransferRepository final : public FormDataTransferStore {
public:
    LocalFormDataTransferRepository(LocalDatabase &main, LocalDatabase &userData,
                                    std::shared_ptr<TransferCellTables> cells)
        : _main(main), _userData(userData), _cells(std::move(cells))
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
    // The tables of a form; none for a form that is gone (a transfer file
    // may name one).
    QList<FormDataTableSummary> tablesOfForm(qint64 formId);

    LocalDatabase &_main;
    LocalDatabase &_userData;
    std::shared_ptr<TransferCellTables> _cells;
};
