#pragma once

#include "shared/data/cell_value_map.h"
#include "shared/data/form_data_catalog_records.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QList>
#include <memory>
#include <optional>

// What the transfer stores read and write of the stored cells: the writes
// keep the cell store's own rules (its refusal of fractions, its summary
// checks), so a file is stored exactly as typed figures are. The feature
// that owns the cells hands an implementation in where it composes the
// stores (TransferCellTablesOf over its store).
class TransferCellTables {
public:
    virtual ~TransferCellTables() = default;

    virtual std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) = 0;
    virtual QList<FormDataFormSummary> loadAllFormSummaries() = 0;
    virtual QList<FormDataTableSummary> loadTablesForForm(qint64 formId) = 0;
    virtual QList<qint64> loadTableIdsForForm(qint64 formId) = 0;
    virtual CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual void replaceCellValuesForTable(const CellValueMap &values, qint64 hospitalId, qint64 tableId,
                                           int year) = 0;
    virtual void replaceSummaryCellValuesForTable(const CellValueMap &values, qint64 summaryReportId,
                                                  qint64 tableId, int year) = 0;
    virtual void clearCellValuesForTable(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual void clearCellValuesForForm(qint64 formId, qint64 hospitalId, int year) = 0;
    virtual void clearCellValuesForHospital(qint64 hospitalId, int year) = 0;
};

// The cell tables of any store that has these operations, kept alive with it.
template <typename Store>
class TransferCellTablesOf final : public TransferCellTables {
public:
    explicit TransferCellTablesOf(std::shared_ptr<Store> store) : _store(std::move(store)) {}

    std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) override
    {
        return _store->loadTableLayout(tableId);
    }
    QList<FormDataFormSummary> loadAllFormSummaries() override { return _store->loadAllFormSummaries(); }
    QList<FormDataTableSummary> loadTablesForForm(qint64 formId) override { return _store->loadTablesForForm(formId); }
    QList<qint64> loadTableIdsForForm(qint64 formId) override { return _store->loadTableIdsForForm(formId); }
    CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) override
    {
        return _store->loadCellValues(hospitalId, tableId, year);
    }
    void replaceCellValuesForTable(const CellValueMap &values, qint64 hospitalId, qint64 tableId, int year) override
    {
        _store->replaceCellValuesForTable(values, hospitalId, tableId, year);
    }
    void replaceSummaryCellValuesForTable(const CellValueMap &values, qint64 summaryReportId, qint64 tableId,
                                          int year) override
    {
        _store->replaceSummaryCellValuesForTable(values, summaryReportId, tableId, year);
    }
    void clearCellValuesForTable(qint64 hospitalId, qint64 tableId, int year) override
    {
        _store->clearCellValuesForTable(hospitalId, tableId, year);
    }
    void clearCellValuesForForm(qint64 formId, qint64 hospitalId, int year) override
    {
        _store->clearCellValuesForForm(formId, hospitalId, year);
    }
    void clearCellValuesForHospital(qint64 hospitalId, int year) override
    {
        _store->clearCellValuesForHospital(hospitalId, year);
    }

private:
    std::shared_ptr<Store> _store;
};
