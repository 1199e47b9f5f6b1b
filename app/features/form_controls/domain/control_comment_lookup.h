#pragma once

#include "features/form_controls/data/control_validation_context.h"

#include <QString>
#include <optional>

// What one look-up of a table gives the comment generator.
struct ControlCommentTableMeta {
    qint64 tableId = 0;
    qint64 fixedRows = 0;
    qint64 fixedColumns = 0;
    qint64 columnCount = 0;
    qint64 rowCount = 0;

    ControlTableLayout layout() const { return {fixedColumns, fixedRows, columnCount, rowCount}; }
    bool operator==(const ControlCommentTableMeta &) const = default;
};

// The year's catalogue as the comment generator reads it: tables found
// through the form and table look-up candidates, and the side titles of
// their data rows. Failures of the source reach the generator's caller.
class ControlCommentLookup {
public:
    virtual ~ControlCommentLookup() = default;

    // Form and table (its inner name, «1000») both non-empty, else none.
    virtual std::optional<ControlCommentTableMeta> findTable(const QString &form, const QString &tableInner) = 0;
    // The side-title chain of a data row (1 = first data row), parts joined by " -> ".
    virtual QString rowTitle(const ControlCommentTableMeta &table, int dataRow) = 0;
};
