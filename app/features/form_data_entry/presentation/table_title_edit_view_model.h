#pragma once

#include "features/form_data_entry/domain/table_title_edit_form.h"
#include "shared/domain/table_title_cell.h"

#include <QFuture>
#include <memory>

class SerialExecutor;
class TableTitleStore;

// The title writes of one table, for the title dialog and the merge of the
// fill screen: each runs on the year's worker and its future carries the
// failure, so that neither widget touches the store.
class TableTitleEditViewModel {
public:
    TableTitleEditViewModel(qint64 tableId, std::shared_ptr<TableTitleStore> store,
                            std::shared_ptr<SerialExecutor> executor);

    qint64 tableId() const { return _tableId; }
    // Titles, then column widths, then row heights, one after another; a
    // failure stops the rest and the earlier ones stay.
    QFuture<void> write(TableTitleEditWrites writes) const;
    // Merges the grid rectangle (0-based, any corner order) into one title.
    QFuture<void> merge(int startRow, int startColumn, int endRow, int endColumn, TableTitleStyle style) const;

private:
    qint64 _tableId;
    std::shared_ptr<TableTitleStore> _store;
    std::shared_ptr<SerialExecutor> _executor;
};
