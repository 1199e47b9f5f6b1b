#pragma once

#include "shared/domain/table_title_cell.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The title cells of a table and the sizes of its rows and columns, as the
// title editor of the fill screen changes them.
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
class TableTitleStore {
public:
    virtual ~TableTitleStore() = default;

    // Merges the rectangle of the two corners (any order) into one title;
    // titles that meet it are removed. A single cell is refused.
    virtual void mergeTableTitleCells(qint64 tableId, qint64 row1, qint64 col1, qint64 row2, qint64 col2,
                                      const TableTitleStyle &style) = 0;
    // Stores one title cell, keeping its merge span.
    virtual void upsertTableTitleCell(qint64 tableId, qint64 rowIndex, qint64 colIndex,
                                      const TableTitleStyle &style) = 0;
    // A missing row or column record is created.
    virtual void updateTableRowHeight(qint64 tableId, qint64 rowIndex, double height) = 0;
    virtual void updateTableColumnWidth(qint64 tableId, qint64 colIndex, double width) = 0;
};
