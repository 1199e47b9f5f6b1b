#pragma once

#include "features/report_forms/data/custom_row_type.h"

#include <QString>
#include <optional>

// One grid column of a table (a row of `table_columns`); the index is 1-based
// and counts the side-title columns.
struct TableColumnRecord {
    qint64 tableId = 0;
    qint64 colIndex = 0;
    double width = 0.0; // 0: not set
    bool isCustom = false;
    std::optional<CustomRowType> customType;
    QString comment;

    bool operator==(const TableColumnRecord &) const = default;
};
