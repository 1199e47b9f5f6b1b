#include "features/form_data_entry/presentation/table_title_edit_view_model.h"

#include "core/async/serial_executor.h"
#include "features/form_data_entry/data/table_title_store.h"

TableTitleEditViewModel::TableTitleEditViewModel(qint64 tableId, std::shared_ptr<TableTitleStore> store,
                                                 std::shared_ptr<SerialExecutor> executor)
    : _tableId(tableId), _store(std::move(store)), _executor(std::move(executor))
{
}

QFuture<void> TableTitleEditViewModel::write(TableTitleEditWrites writes) const
{
    auto store = _store;
    const qint64 tableId = _tableId;
    return _executor->submit([store, tableId, writes = std::move(writes)] {
        for (const auto &t : writes.titles)
            store->upsertTableTitleCell(tableId, t.rowIndex, t.colIndex, t.style);
        for (const auto &[column, width] : writes.columnWidths)
            store->updateTableColumnWidth(tableId, column, width);
        for (const auto &[row, height] : writes.rowHeights)
            store->updateTableRowHeight(tableId, row, height);
    });
}

QFuture<void> TableTitleEditViewModel::merge(int startRow, int startColumn, int endRow, int endColumn,
                                             TableTitleStyle style) const
{
    auto store = _store;
    const qint64 tableId = _tableId;
    // The store numbers title rows and columns from 1.
    return _executor->submit([store, tableId, startRow, startColumn, endRow, endColumn, style = std::move(style)] {
        store->mergeTableTitleCells(tableId, startRow + 1, startColumn + 1, endRow + 1, endColumn + 1, style);
    });
}
