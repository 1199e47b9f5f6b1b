#pragma once

#include "features/report_forms/data/custom_row_type.h"

#include <QString>
#include <optional>

// One grid row of a table (a row of `table_rows`); the index is 1-based and
// counts the header rows.
struct TableRowRecord {
    qint64 tableId = 0;
    qint64 rowIndex = 0;
    double height = 0.0; // 0: not set
    bool isCustom = false;
    std::optional<CustomRowType> customType;
    QString comment;

    bool operator==(const TableRowRecord &) const = default;
};
